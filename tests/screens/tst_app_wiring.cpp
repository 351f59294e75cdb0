// test-options: WEBENGINE TIMEOUT 400 LIBS corvel_app_harness Qt6::WebEngineWidgets
// The editor as the application assembles it: the runner's window and channels, App's
// entry, the shell's editor pane and the real page.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QNmeaPositionInfoSource>
#include <QPushButton>
#include <QWebEngineView>
#include <QtTest>

#include "app/api/corvel_client.h"
#include "app/data/local_store.h"
#include "app/screens/editor/draw_screen.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/shell/wide_shell.h"
#include "app/screens/tags/tag_pane.h"
#include "app/services/app_prefs.h"
#include "app/services/location_capture.h"
#include "app/state/editor_core.h"
#include "app/state/workspace_controller.h"
#include "app/widgets/actions_popup.h"
#include "app/widgets/dialog_card.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/tag_editor_dialog.h"
#include "app/widgets/tag_pill_fab.h"
#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"
#include "platform/qt_geolocation.h"
#include "platform/stand_ins.h"
#include "runner/main_window.h"
#include "support/app_harness.h"
#include "support/log_capture.h"
#include "support/recording_share_sheet.h"
#include "support/test_files.h"
#include "support/test_http_server.h"
#include "support/test_images.h"
#include "support/test_wait.h"

namespace {

// The labels in the page's order, joined with commas by the script and split again here:
// "#first,#second" gives two entries. Skipping empty parts makes a note without tags an empty list
// instead of a list with one empty string. A label that held a comma would come back as two.
QStringList chips(const AppHarness& app) {
  return app.eval("[...document.querySelectorAll('#tags .chip-label')].map(c => c.textContent).join(',')")
      .toString()
      .split(QLatin1Char(','), Qt::SkipEmptyParts);
}

}  // namespace

// Each slot assembles its own AppHarness, so no window or page carries over. What a slot puts into
// StandIns is a pointer to one of its own locals, so it is set back to null before the slot ends.
class TestAppWiring : public QObject {
  Q_OBJECT

  ModalLayer* topLayer(const AppHarness& app) const { return ModalLayer::topmost(app.window()); }

 private slots:
  // Uses start() and not startToEditor(), because the call has to be made while the page is still
  // loading. The log capture is built before the app, so that it also covers the start.
  void typedNoteReachesTheStoreAndNoPageCallComesEarly() {
    LogCapture log;
    AppHarness app;
    QVERIFY(app.start());
    app.passWelcome();
    QTRY_VERIFY(app.core());
    // A call made before the page is ready waits for it, and the page then answers it.
    QVariant early;
    bool answered = false;
    // Guards the point of the test: with the page ready already, the call below would go straight
    // through and show nothing about waiting.
    QVERIFY(!app.core()->bridge()->pageReady());
    // The callback writes to locals of this slot by reference, so the slot has to stay until the
    // answer has come.
    app.core()->bridge()->callPage(QStringLiteral("setLinkedTasks"), {QJsonArray()}, [&](const QVariant& value) {
      early = value;
      answered = true;
    });
    QVERIFY(app.waitEditorLoaded());
    // The flag tells an answer from none; until the callback runs, the value is merely an invalid
    // QVariant.
    QTRY_VERIFY(answered);
    QCOMPARE(early, QVariant(true));

    QVERIFY(app.composeNew());
    app.type(QStringLiteral("Through the assembled app"));
    QVERIFY(TestWait::until([&] { return app.noteContaining("Through the assembled app").has_value(); }, 10000));
    // A call run before the page's scripts had defined its function would leave JavaScript's "is
    // not defined" in the log.
    QCOMPARE(log.find(QStringLiteral("is not defined")), QString());
  }

  // Markdown typed as the user types it is stored as Markdown: a link becomes a link, and
  // nothing the user typed is stored escaped.
  void typedMarkdownIsStoredAsTyped() {
    AppHarness app;
    QVERIFY(app.startToEditor());
    QVERIFY(app.composeNew());
    app.type(QStringLiteral("Typed links"));
    app.key(Qt::Key_Return);
    // Besides the link, the line has an underscore and an asterisk that Markdown could take for
    // emphasis, so a writer that escapes such characters would show here.
    app.type(QStringLiteral("See [the docs](https://example.com/docs) and snake_case, 3 * 4."));
    // Waiting for the end of the typed line means that all of it has reached the store, not just a
    // first part saved while typing went on.
    QVERIFY(TestWait::until([&] { return app.noteContaining("snake_case, 3 * 4.").has_value(); }, 10000));
    QVERIFY(app.waitSaved());
    const QString body = app.noteContaining("Typed links")->body.value_or(QString());
    QVERIFY2(body.contains(QStringLiteral("[the docs](https://example.com/docs)")), qPrintable(body));
    // No backslash was typed, so a single one in the body could only be an added escape.
    QVERIFY2(!body.contains(QLatin1Char('\\')), qPrintable(body));
    // The page has to show a real link too; the stored text alone would look the same if the
    // brackets had stayed plain characters.
    QCOMPARE(app.eval("document.querySelectorAll('.doc a[href=\"https://example.com/docs\"]').length").toInt(), 1);
  }

  // Follows a tag all the way round: from the store into the dialog, from the dialog back to the
  // store, and from there to the chips in the page.
  void tagPillOpensTheTagEditor() {
    AppHarness app;
    QVERIFY(app.startToEditor());
    const Note note = app.store()->upsertNoteLocal(QStringLiteral("# Pill"), {QStringLiteral("first")});
    QVERIFY(app.openNote(note.id));
    auto* pill = app.editor()->findChild<TagPillFab*>();
    QVERIFY(pill && pill->isVisible());
    QTest::mouseClick(pill, Qt::LeftButton, {}, pill->rect().center());
    QTRY_VERIFY(topLayer(app) && topLayer(app)->findChild<TagEditorCard*>());
    auto* card = topLayer(app)->findChild<TagEditorCard*>();
    QCOMPARE(card->state().tags(), QStringList{QStringLiteral("first")});
    QTest::keyClicks(card->field(), QStringLiteral("second"));
    QTest::keyClick(card->field(), Qt::Key_Return);
    // The new tag goes behind the one already there. The store holds bare names, while the page's
    // chips put "#" before them.
    QTRY_COMPARE(app.store()->getNote(note.id)->tags, (QStringList{"first", "second"}));
    QTRY_COMPARE(chips(app), (QStringList{"#first", "#second"}));
  }

  // A tag changed in the tag pane while its note is open: the editor takes the new tags,
  // and the next keystroke does not write the old ones back.
  void tagOperationsHoldWhileTheNoteIsOpen_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("after");
    // The changed tag keeps its place before "keep", which no operation may touch.
    QTest::newRow("rename") << "Rename tag" << "job" << QStringList{"job", "keep"};
    // The answer names the new parent and the tag keeps its own last part: "work" moved to "home/"
    // becomes "home/work".
    QTest::newRow("move") << "Move to…" << "home/" << QStringList{"home/work", "keep"};
    // Deleting asks for a confirmation and no text, so this row's answer is never typed.
    QTest::newRow("delete") << "Delete tag" << "" << QStringList{"keep"};
  }
  void tagOperationsHoldWhileTheNoteIsOpen() {
    QFETCH(QString, action);
    QFETCH(QString, answer);
    QFETCH(QStringList, after);
    AppHarness app;
    QVERIFY(app.startToEditor());
    const Note note = app.store()->upsertNoteLocal(QStringLiteral("# Tagged"), {"work", "keep"});
    app.workspace().bumpRevision();
    QVERIFY(app.openNote(note.id));
    QTRY_COMPARE(chips(app), (QStringList{"#work", "#keep"}));

    app.shell()->openTags();
    TagPane* pane = app.shell()->tagPane();
    QTRY_VERIFY(pane->isVisible());
    // The menu is asked for directly, without a click in the tree. Its position is a global one,
    // hence the mapping from the window.
    pane->tagActions(QStringLiteral("work"), app.window()->mapToGlobal(QPoint(100, 100)));
    QTRY_VERIFY(topLayer(app) && topLayer(app)->isSettled());
    auto* popup = qobject_cast<ActionsCard*>(topLayer(app)->content());
    QVERIFY(popup);
    // Without this flag a renamed menu label would click nothing, and the test would fail only
    // later, at the wait for the next dialog.
    bool chosen = false;
    for (PopupRow* row : popup->rows())
      if (row->action().label == action) {
        QTest::mouseClick(row, Qt::LeftButton);
        chosen = true;
      }
    QVERIFY(chosen);
    // The menu may still be on top right after the click, so the wait is for a layer with other
    // content. The old pointer is only compared, never followed, as the menu may be gone by now.
    QTRY_VERIFY(topLayer(app) && topLayer(app)->content() != popup && topLayer(app)->isSettled());
    // The presence of the text field tells the cases apart: rename and move have one, delete has
    // only its buttons.
    if (auto* field = topLayer(app)->findChild<QLineEdit*>(QStringLiteral("tagField"))) {
      // What is typed replaces any text the field already holds.
      field->selectAll();
      QTest::keyClicks(field, answer);
      QTest::keyClick(field, Qt::Key_Return);
    } else {
      QVERIFY(qobject_cast<DialogCard*>(topLayer(app)->content()));
      QPushButton* confirm = nullptr;
      for (auto* b : topLayer(app)->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Delete")) confirm = b;
      QVERIFY(confirm);
      QTest::mouseClick(confirm, Qt::LeftButton);
    }
    // The change has to arrive in three places: the store, the editor's own state and the chips in
    // the page. The editor's state matters for the typing below, since old tags left there could
    // be saved again with the text.
    QTRY_COMPARE(app.store()->getNote(note.id)->tags, after);
    QTRY_COMPARE(app.core()->tags(), after);
    QStringList shown;
    for (const QString& tag : after) shown << QStringLiteral("#") + tag;
    QTRY_COMPARE(chips(app), shown);

    // Typing in the note keeps the changed tags.
    QTRY_VERIFY(!topLayer(app));
    // The dialogs had the keyboard, so the page's editor is given the focus again; Ctrl+End then
    // puts the caret behind the last text.
    app.eval("document.querySelector('.ProseMirror').focus()");
    app.key(Qt::Key_End, Qt::ControlModifier);
    app.type(QStringLiteral(" more"));
    // The typed text has to be in the editor's state first, so that the wait for saving has this
    // edit to wait for.
    QTRY_VERIFY(app.core()->markdown().contains(QLatin1String("more")));
    QVERIFY(app.waitSaved());
    QTRY_VERIFY(app.store()->getNote(note.id)->body.value_or(QString()).contains(QLatin1String("more")));
    QCOMPARE(app.store()->getNote(note.id)->tags, after);
  }

  // New notes are stored with the position the platform gives, as the location mode says.
  void locationIsStoredAsTheModeSays_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("onCreate");
    QTest::addColumn<bool>("onEdit");
    QTest::newRow("always") << "always" << true << true;
    // The row that separates the two columns: a new note gets a position, an edited one does not.
    QTest::newRow("create") << "create" << true << false;
    QTest::newRow("off") << "off" << false << false;
  }
  void locationIsStoredAsTheModeSays() {
    QFETCH(QString, mode);
    QFETCH(bool, onCreate);
    QFETCH(bool, onEdit);
    // Simulation mode replays the recorded sentences at the pace of their time stamps, so
    // positions come over time as from a real receiver. The file is a child of the source and
    // lives as long as it does.
    auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
    auto* file = new QFile(qEnvironmentVariable("CORVEL_SOURCE_DIR") + "/tests/platform/data/route.nmea", source);
    QVERIFY(file->open(QIODevice::ReadOnly));
    source->setDevice(file);
    QtGeolocation geolocation(source);
    StandIns::setGeolocation(&geolocation);
    // The rows run in one process, so a position remembered from an earlier row could otherwise
    // answer for this one.
    forgetLocationCacheForTesting();
    AppHarness app;
    QVERIFY(app.startToEditor());
    AppPrefs::setLocationMode(mode == "always" ? LocationMode::always
                              : mode == "create" ? LocationMode::create
                                                 : LocationMode::off);
    // Written straight to the store and not through the editor, so that a position found on it
    // later can only come from the edit.
    const Note existing = app.store()->upsertNoteLocal(QStringLiteral("# Existing ") + mode, {});
    app.workspace().bumpRevision();

    QVERIFY(app.composeNew());
    app.type(QStringLiteral("Written here ") + mode);
    QVERIFY(TestWait::until([&] { return app.noteContaining("Written here " + mode).has_value(); }, 15000));
    QVERIFY(app.waitSaved(15000));
    const Note created = *app.noteContaining("Written here " + mode);
    QCOMPARE(created.lat.has_value(), onCreate);
    if (onCreate) {
      // Near enough is within 0.01 degrees: a latitude of 48.851 passes, being 0.007 off, and
      // 48.87 fails, being 0.012 off.
      QVERIFY(qAbs(*created.lat - 48.858) < 0.01);
      QVERIFY(qAbs(*created.lon - 2.294) < 0.01);
    }

    QVERIFY(app.openNote(existing.id));
    app.eval("document.querySelector('.ProseMirror').focus()");
    app.key(Qt::Key_End, Qt::ControlModifier);
    app.type(QStringLiteral(" edited"));
    const QString edited = QStringLiteral("Existing ") + mode + QStringLiteral(" edited");
    QVERIFY(TestWait::until([&] { return app.noteContaining(edited).has_value(); }, 15000));
    QVERIFY(app.waitSaved(15000));
    // Under "create" this note must still be without a position, although the editor has just
    // saved it.
    QCOMPARE(app.noteContaining(edited)->lat.has_value(), onEdit);
    StandIns::setGeolocation(nullptr);
  }

  // A note's image served by its server shows in the page, and opening the attachment
  // hands the downloaded file to the share sheet.
  void attachmentsShowAndOpen() {
    TestHttpServer server;
    server.listen();
    const QByteArray png = pngBytes(4, 3);
    server.route("GET", QStringLiteral("/attachments/pic1"),
                 [png](const TestHttpServer::Request&) { return TestHttpServer::Response::text(png, 200, "image/png"); });
    QTemporaryDir dir;
    KeyValueStore prefs(dir.filePath(QStringLiteral("corvel.conf")));
    MemorySecretStore secrets;
    {
      // This client serves only to write the server's address and token into the two stores. The
      // app is given the same stores below and so starts out connected; they are declared before
      // it and outlive it.
      CorvelClient client(&prefs, &secrets);
      QFuture<void> saved = client.saveConfig(server.baseUrl(), QStringLiteral("device-token"));
      QTRY_VERIFY(saved.isFinished());
    }
    AppHarness::Options options;
    options.prefs = &prefs;
    options.secrets = &secrets;
    AppHarness app(options);
    QVERIFY(app.startToEditor());
    const Note note = app.store()->upsertNoteLocal(QStringLiteral("# Picture\n\n![pic](/attachments/pic1)\n"), {});
    QVERIFY(app.openNote(note.id));
    // The width is 0 while the image is missing or not yet loaded, and becomes 4, that of the 4 by
    // 3 picture served above, once the page has decoded it.
    QTRY_COMPARE_WITH_TIMEOUT(
        app.eval("(() => { const i = document.querySelector('.ProseMirror img[data-src]'); return i ? i.naturalWidth : 0; })()").toInt(),
        4, 15000);

    RecordingShareSheet sheet;
    StandIns::setShareSheet(&sheet);
    auto* endpoint = app.core()->bridge()->findChild<EditorChannelEndpoint*>();
    // Calls the endpoint that takes the page's requests directly, in place of a click on the image
    // in the page.
    endpoint->call(902, QStringLiteral("openAttachment"), {QStringLiteral("corvelmedia://m/attachments/pic1"), "pic.png"});
    QTRY_COMPARE_WITH_TIMEOUT(sheet.shared.size(), 1, 15000);
    QCOMPARE(sheet.shared[0].bytes, png);
    StandIns::setShareSheet(nullptr);
  }

  // Without a server the editor's file and drawing controls say what they cannot do,
  // and nothing dropped or pasted is taken without a word.
  void filesAndDrawingsAreAnsweredWithAWord() {
    AppHarness app;
    QVERIFY(app.startToEditor());
    const Note note = app.store()->upsertNoteLocal(QStringLiteral("# Files"), {});
    QVERIFY(app.openNote(note.id));
    EditorPane* pane = app.editor();

    // Dropped on the pane.
    QTemporaryDir dir;
    const QString dropped = dir.filePath(QStringLiteral("a.txt"));
    QVERIFY(writeTestFile(dropped, "text"));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dropped)});
    // Sent in the order of a real drag, the enter before the drop. sendEvent returns only after
    // the pane has handled the event, so the message can be compared without waiting.
    QDragEnterEvent enter(pane->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &enter);
    QDropEvent drop(pane->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &drop);
    QCOMPARE(pane->messageText(), QStringLiteral("Connect a daemon to attach files."));

    // Pasted into the page.
    pane->snack(QString());
    // The message was cleared just before, so the same words can only come from this paste. The
    // script builds a clipboard event that carries a file, and the event bubbles so that listeners
    // further up the page get it too.
    app.eval(QStringLiteral(
        "(() => { const data = new DataTransfer(); data.items.add(new File(['x'], 'p.txt', {type: 'text/plain'}));"
        " document.querySelector('.ProseMirror').dispatchEvent(new ClipboardEvent('paste', {clipboardData: data,"
        " bubbles: true, cancelable: true})); return true; })()"));
    QTRY_COMPARE(pane->messageText(), QStringLiteral("Connect a daemon to attach files."));

    // A drawing asked for by the page.
    auto* endpoint = app.core()->bridge()->findChild<EditorChannelEndpoint*>();
    endpoint->call(900, QStringLiteral("openDraw"), {QJsonObject{{"kind", "excalidraw"}, {"svgB64", ""}}});
    DrawScreen* drawing = nullptr;
    // The assignment inside the condition keeps the pointer from the try that found the screen.
    QTRY_VERIFY((drawing = app.window()->findChild<DrawScreen*>()));
    drawing->requestBack();
    // Looks the screen up anew, as the old pointer may dangle once it has closed.
    QTRY_VERIFY(!app.window()->findChild<DrawScreen*>());

    // A drawing shared as PNG goes to the share sheet.
    RecordingShareSheet sheet;
    StandIns::setShareSheet(&sheet);
    // The three bytes "png" are no image, so the type checked below cannot come from looking into
    // the content.
    endpoint->call(901, QStringLiteral("sharePng"), {QJsonObject{{"b64", QString::fromLatin1(QByteArray("png").toBase64())},
                                                                 {"name", "sketch"}}});
    QTRY_COMPARE(sheet.shared.size(), 1);
    QCOMPARE(sheet.shared[0].mimeType, QStringLiteral("image/png"));
    // The name was given without an ending: "sketch" has to become a file called sketch.png.
    QVERIFY(sheet.shared[0].path.endsWith(QLatin1String("sketch.png")));
    StandIns::setShareSheet(nullptr);
  }
};

CORVEL_APP_TEST_MAIN(TestAppWiring)
#include "tst_app_wiring.moc"
