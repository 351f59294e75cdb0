// test-options: KEYRING WEBENGINE TIMEOUT 300 LIBS corvel_runner corvel_app_harness
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app_env.h"
#include "app/data/local_store.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/list/note_list_pane.h"
#include "app/screens/list/server_trash_view.h"
#include "app/screens/settings/settings_screen.h"
#include "app/screens/tags/tag_pane.h"
#include "app/screens/onboarding/welcome_screen.h"
#include "app/screens/shell/wide_shell.h"
#include "app/services/app_prefs.h"
#include "app/state/note_list_core.h"
#include "app/state/tag_tree_model.h"
#include "app/widgets/actions_popup.h"
#include "app/widgets/note_list_view.h"
#include "app/widgets/notice_area.h"
#include "app/screens/tags/tag_pane_footer.h"
#include "app/widgets/tag_tree.h"
#include "platform/stand_ins.h"
#include "runner/app_group_bridge.h"
#include "support/fake_pickers.h"
#include "support/recording_secret_store.h"
#include "support/test_wait.h"

// The assembled app as a new user meets it, on a device with no server (or one that
// does not answer).
class TestAppWithoutServer : public QObject {
  Q_OBJECT
  std::unique_ptr<KeychainSecretStore> _keychain;
  // StandIns is handed the address of this object in initTestCase, so it has to live as long as
  // the test object does. The tests share it, so one that reads its record clears it first.
  FakePickers _pickers;
  // They outlive every test: the library registry keeps the last one it was given.
  RecordingSecretStore _secrets;
  // Kept apart from _secrets so that a failure tells which of the two stores was asked.
  RecordingSecretStore _groupSecrets;

  // Gives an empty string both when there is no notice area and when nothing is showing, so a
  // QTRY_COMPARE can poll it before the notice has come up.
  static QString notice(AppEnv& env) {
    NoticeArea* area = NoticeArea::of(env.home()->shell());
    return area && area->isShowingNotice() ? area->current().text : QString();
  }
  // Finds the action by its visible label, so a changed wording fails here. QFAIL leaves just this
  // helper: the calling test goes on to its next check, with the failure already recorded.
  static void runRowAction(NoteListView* view, int row, const QString& label) {
    for (const RowAction& action : view->rowActions(row))
      if (action.label == label) return action.run();
    QFAIL(qPrintable("no row action " + label));
  }
  // The position in the visible notes, or -1 when the note is not among them. The trash test uses
  // both answers: zero or more for listed, -1 for gone.
  static int rowOf(NoteListCore* core, const QString& id) {
    const auto& notes = core->visibleNotes();
    for (int i = 0; i < notes.size(); ++i)
      if (notes[i]->id == id) return i;
    return -1;
  }

 private slots:
  void initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("corvel"));
    // The tests that start the app with a keychain share this one store. It has a service name of
    // its own, which keeps its entries apart from those under another name.
    _keychain = std::make_unique<KeychainSecretStore>(QStringLiteral("corvel-test-no-server"));
    StandIns::setPickers(&_pickers);
  }

  void theWelcomeIsShownOnceAndReadsWhole() {
    AppEnv env(_keychain.get());
    env.start();
    WelcomeScreen* welcome = env.home()->welcome();
    QVERIFY(welcome);
    auto* subtitle = welcome->findChild<QLabel*>(QStringLiteral("welcomeSubtitle"));
    QVERIFY(subtitle);
    QTRY_VERIFY(subtitle->isVisible());
    // Its whole text fits: as wide as the text runs, or tall enough for its wrapped lines.
    const int textWidth = subtitle->fontMetrics().horizontalAdvance(subtitle->text());
    // Either half is enough. A text 500 wide in a label 300 wide fails the first, so the label
    // must then be at least as tall as heightForWidth(300) asks for its wrapped lines.
    QVERIFY2(subtitle->contentsRect().width() >= textWidth ||
                 subtitle->height() >= subtitle->heightForWidth(subtitle->width()),
             qPrintable(QStringLiteral("%1 x %2 for a text %3 wide")
                            .arg(subtitle->width())
                            .arg(subtitle->height())
                            .arg(textWidth)));

    welcome->findChild<QAbstractButton*>(QStringLiteral("welcomeStartWriting"))->click();
    QTRY_VERIFY(env.home()->shell());
    QCOMPARE(env.prefs.getBool(QStringLiteral("welcomeSeen")), std::optional<bool>(true));

    // The next start, still without a server, opens the notes.
    delete env.app.data();
    // The pointer has cleared itself, so the first app is really gone. The preferences belong to
    // env and outlive it, which is how the second start knows that the welcome was seen.
    QVERIFY(!env.app);
    env.start();
    QVERIFY(!env.home()->showingWelcome());
    QVERIFY(env.home()->shell());
  }

  void settingsBackShowsThePanesAgain() {
    AppEnv env(_keychain.get());
    // Set before the start, so that the app opens on the shell and not on the welcome, where there
    // would be no panes to look at.
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.start();
    WideShell* shell = env.home()->shell();
    QTRY_VERIFY(shell->listPane()->isVisible());
    env.menu(QStringLiteral("openSettings"));
    auto* settings = qobject_cast<SettingsScreen*>(env.nav()->top());
    QVERIFY(settings);
    QTRY_VERIFY(settings->isVisible());
    // The shell is hidden behind the settings, not destroyed: the same pointer is used again
    // below, once the settings are closed.
    QVERIFY(!shell->isVisible());
    QTest::mouseClick(settings->findChild<QPushButton*>(QStringLiteral("settingsBack")), Qt::LeftButton);
    QTRY_COMPARE(env.nav()->depth(), 1);
    QCOMPARE(env.nav()->top(), env.home());
    QTRY_VERIFY(shell->isVisible());
    QVERIFY(shell->listPane()->isVisible());
    QVERIFY(shell->editorPane()->isVisible());
  }

  void nothingAsksTheSecretServiceAtStart() {
    // Recording stores take the place of the keychain here, one for the app and one for the group,
    // so that each call made during the start leaves a trace.
    AppEnv env(&_secrets, &_groupSecrets);
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.start();
    // The start's mirror of the (empty) connection has reached the runner's bridge.
    QTRY_VERIFY(!env.appSide.callsOn(QStringLiteral("corvel/appgroup")).isEmpty());
    // The file on disk shows that the mirror has gone all the way through. Checking the stores
    // before that could pass merely because the start was not finished.
    QTRY_VERIFY(QFile::exists(env.window->appGroup()->configFilePath()));
    // A call that must not happen cannot be waited for, so a late one gets this long to show
    // itself before both records are compared with an empty list.
    TestWait::run(200);
    QCOMPARE(_secrets.calls, QStringList());
    QCOMPARE(_groupSecrets.calls, QStringList());
  }

  void exportingAndImportingSayTheyNeedAServer_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text");
    QTest::newRow("export") << "Export everything…" << "Exporting needs a connected server.";
    QTest::newRow("import") << "Import Markdown folder…" << "Importing needs a connected server.";
  }
  void exportingAndImportingSayTheyNeedAServer() {
    QFETCH(QString, entry);
    QFETCH(QString, text);
    AppEnv env(_keychain.get());
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.start();
    // The pickers are shared by the rows and the other tests. What they recorded earlier must go,
    // or the last check would count it against this row.
    _pickers.titles.clear();
    TagPane* pane = env.home()->shell()->tagPane();
    QTRY_VERIFY(pane->isVisible());
    QTest::mouseClick(pane->footer()->importExportButton(), Qt::LeftButton);
    ModalLayer* layer = nullptr;
    // The assignment sits inside the retried condition, so each try asks for the dialog again and
    // layer is filled by the try that finds it. The click below waits until the layer has settled.
    QTRY_VERIFY((layer = env.dialog()) && layer->isSettled());
    auto* card = qobject_cast<ActionsCard*>(layer->content());
    QVERIFY(card);
    PopupRow* chosen = nullptr;
    for (PopupRow* row : card->rows())
      if (row->action().label == entry) chosen = row;
    QVERIFY(chosen);
    QTest::mouseClick(chosen, Qt::LeftButton);
    QTRY_COMPARE(notice(env), text);
    // No folder was asked for.
    QVERIFY(_pickers.titles.isEmpty());
  }

  // A deleted note waits in the trash until a server takes it: restored from there, it is
  // back in the list.
  void aDeletedNoteIsRestoredFromTheTrash_data() {
    QTest::addColumn<bool>("unreachableServer");
    QTest::newRow("no server") << false;
    QTest::newRow("unreachable server") << true;
  }
  void aDeletedNoteIsRestoredFromTheTrash() {
    QFETCH(bool, unreachableServer);
    AppEnv env(_keychain.get());
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    // Nothing listens on port 9 of this machine.
    if (unreachableServer) env.configure(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("tok-unreachable"));
    env.start();
    // Without the question, "Move to Trash" takes effect as soon as the row action runs, and no
    // dialog has to be answered. The end of the test turns it on again.
    AppPrefs::setConfirmTrash(false);
    const Note note = env.home()->store()->upsertNoteLocal(QStringLiteral("Keep me safe"), {});
    // The note was written straight into the store. Raising the revision tells the screens that
    // there is something new to read.
    env.ws().bumpRevision();
    NoteListPane* list = env.home()->shell()->listPane();
    QTRY_VERIFY(rowOf(list->core(), note.id) >= 0);

    runRowAction(list->listView(), rowOf(list->core(), note.id), QStringLiteral("Move to Trash"));
    // The row is looked up afresh on each try, so this waits for the list to drop the note and
    // does not depend on where it stood.
    QTRY_COMPARE(rowOf(list->core(), note.id), -1);
    QVERIFY(env.home()->store()->getNote(note.id));  // soft-deleted, still in the database

    TagTreeModel* tags = env.home()->shell()->tagPane()->tree()->treeModel();
    tags->tap(tags->findRow(TagTreeModel::Kind::entry, QStringLiteral("Trash")));
    ServerTrashView* trash = list->trashView();
    QTRY_VERIFY(trash->isVisible());
    // The trash loads on its own time. Its rows are counted once loading is over, and the single
    // row is then checked to be this very note.
    QTRY_VERIFY(!list->core()->trash().loading());
    QTRY_COMPARE(trash->listView()->model()->rowCount(), 1);
    QCOMPARE(list->core()->trash().notes().first().id, note.id);

    // Row 0 can be taken without a search, because the checks above found exactly one row and it
    // is the deleted note.
    runRowAction(trash->listView(), 0, QStringLiteral("Restore"));
    QTRY_COMPARE(notice(env), QStringLiteral("Note restored"));
    QTRY_COMPARE(trash->listView()->model()->rowCount(), 0);
    // The trash was opened by a tap on this entry; the second tap goes back to the notes, where
    // the restored one must be listed again.
    tags->tap(tags->findRow(TagTreeModel::Kind::entry, QStringLiteral("Trash")));
    QTRY_VERIFY(rowOf(list->core(), note.id) >= 0);
    AppPrefs::setConfirmTrash(true);
  }
};

QTEST_MAIN(TestAppWithoutServer)
#include "tst_app_without_server.moc"
