// test-options: WEBENGINE TIMEOUT 900 LIBS corvel_app_harness Qt6::WebEngineWidgets
// The note actions menu of the editor as the application assembles it: its rows for the
// states a note can be in, and what the rows do to the store, the pane and the focus.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/api/corvel_client.h"
#include "app/data/local_store.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/editor/note_info_popup.h"
#include "app/services/read_aloud.h"
#include "app/state/editor_core.h"
#include "app/state/note_commands.h"
#include "app/state/workspace_controller.h"
#include "app/util/task_display.h"
#include "app/util/time_utils.h"
#include "app/util/ulid.h"
#include "app/widgets/actions_popup.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/root_navigator.h"
#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"
#include "platform/stand_ins.h"
#include "runner/main_window.h"
#include "support/actions_app.h"
#include "support/app_harness.h"
#include "support/configured_app.h"
#include "support/recording_url_launcher.h"
#include "support/test_http_server.h"
#include "support/test_wait.h"

namespace {

std::optional<AppIcon> iconOf(ActionsCard* card, const QString& label) {
  for (PopupRow* row : card->rows())
    if (row->action().label == label) return row->action().icon;
  return std::nullopt;
}

}  // namespace

class TestNoteActions : public QObject {
  Q_OBJECT

  TestHttpServer _server;
  // One app without a server and one with: the rows differ by it.
  ActionsApps _apps;

  ActionsApp* app(bool configured) { return _apps.get(configured, _server.baseUrl()); }

 private slots:
  void initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("corvel"));
    _server.listen();
  }
  void cleanupTestCase() { _apps.reset(); }

  // The rows, their order, dividers, subtitles and the destructive row for the states a
  // note can be in.
  void rowsFollowTheNoteState_data() {
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("rows");
    const QString doing = taskStatusLabel(QStringLiteral("doing"));
    QTest::newRow("plain note with a server")
        << true << "plain"
        << QStringList{"Make a task", "Canopy", "Link to a note…", "Linked from…", "Duplicate",
                       "Save as template… (Reuse this body for new notes)", "| Publish", "Share / Export…", "| Read aloud", "Copy note ID",
                       "Note info", "Version history", "| Delete !"};
    QTest::newRow("published with a slug")
        << true << "published"
        << QStringList{"Make a task", "Canopy", "Link to a note…", "Linked from…", "Duplicate",
                       "Save as template… (Reuse this body for new notes)", "| Unpublish", "View on site", "Share / Export…",
                       "| Read aloud", "Copy note ID", "Note info", "Version history", "| Delete !"};
    QTest::newRow("being read aloud")
        << true << "reading"
        << QStringList{"Make a task", "Canopy", "Link to a note…", "Linked from…", "Duplicate",
                       "Save as template… (Reuse this body for new notes)", "| Publish", "Share / Export…", "| Stop reading",
                       "Copy note ID", "Note info", "Version history", "| Delete !"};
    QTest::newRow("a new unsaved note")
        << true << "new"
        << QStringList{"Make a task", "Canopy", "Link to a note…",
                       "Save as template… (Reuse this body for new notes)", "| Publish", "Share / Export…", "Note info",
                       "Version history", "| Delete !"};
    QTest::newRow("plain note, no server")
        << false << "plain"
        << QStringList{"Make a task", "Canopy", "Link to a note…", "Linked from…", "Duplicate",
                       "Save as template… (Reuse this body for new notes)", "| Publish", "Share / Export…", "| Copy note ID", "Note info",
                       "| Delete !"};
    QTest::newRow("published without a slug")
        << false << "published-no-slug"
        << QStringList{"Make a task", "Canopy", "Link to a note…", "Linked from…", "Duplicate",
                       "Save as template… (Reuse this body for new notes)", "| Unpublish", "Share / Export…", "| Copy note ID",
                       "Note info", "| Delete !"};
    QTest::newRow("a pinned task")
        << false << "task"
        << QStringList{"Task… (" + doing + ")", "Uncanopy", "Link to a note…", "Linked from…", "Duplicate",
                       "Save as template… (Reuse this body for new notes)", "| Publish", "Share / Export…", "| Copy note ID", "Note info",
                       "| Delete !"};
  }
  void rowsFollowTheNoteState() {
    QFETCH(bool, configured);
    QFETCH(QString, state);
    QFETCH(QStringList, rows);
    ActionsApp* env = app(configured);
    QVERIFY(env);
    ActionsCard* card = nullptr;
    if (state == "new") {
      QVERIFY(env->app->composeNew());
      // A new note has no actions button; the menu itself still works on it.
      QVERIFY(!env->actionsButton());
      env->pane()->showNoteActions(nullptr);
      card = env->menu();
    } else {
      const QString body = QStringLiteral("# Rows ") + state;
      const Note note = state.startsWith("published")
                            ? env->pulledPublished(body, state == "published" ? QStringLiteral("rows-published") : QString())
                            : env->store().upsertNoteLocal(body, {});
      if (state == "task") {
        env->store().setNoteTaskLocal(note.id, QStringLiteral("doing"));
        env->store().setNotePinnedLocal(note.id, true);
      }
      if (state == "reading") ReadAloud::instance().playingNoteId.set(note.id);
      QVERIFY(env->app->openNote(note.id));
      card = env->openMenu();
      ReadAloud::instance().playingNoteId.set(std::nullopt);
    }
    QVERIFY(card);
    QCOMPARE(rowTexts(card), rows);
    if (state == "task") QCOMPARE(iconOf(card, "Uncanopy"), std::optional(AppIcon::leafOutlined));
    if (state == "reading") QCOMPARE(iconOf(card, "Stop reading"), std::optional(AppIcon::stopCircleOutlined));
    if (state.startsWith("published")) QCOMPARE(iconOf(card, "Unpublish"), std::optional(AppIcon::publicOff));
  }

  // The rows that lead to the other note commands open them: the task rows make and
  // change the task, the link rows and the history open their pages over the window.
  void rowsOpenTheOtherCommands() {
    ActionsApp* env = app(true);
    QVERIFY(env);
    const Note note = env->open(QStringLiteral("# Routes\n\nbody"));
    RootNavigator* navigator = RootNavigator::root();
    QVERIFY(navigator);

    QVERIFY(env->runRow("Make a task"));
    QTRY_COMPARE(env->store().getNote(note.id)->status, std::optional<QString>(QStringLiteral("todo")));
    QCOMPARE(env->app->core()->status(), std::optional<QString>(QStringLiteral("todo")));
    ActionsCard* menu = env->openMenu();
    QVERIFY(menu);
    QVERIFY(env->choose(menu, "Task…"));
    ActionsCard* task = env->menu();
    QVERIFY(task);
    QVERIFY(rowTexts(task).contains("Not a task !"));
    QVERIFY(env->choose(task, "Not a task"));
    QTRY_VERIFY(!env->store().getNote(note.id)->status);

    for (const auto& [label, page] : {std::pair{"Link to a note…", "noteLinkPicker"},
                                      std::pair{"Linked from…", "backlinksScreen"},
                                      std::pair{"Version history", "noteVersionsScreen"}}) {
      QVERIFY2(env->runRow(label), label);
      QTRY_VERIFY2(navigator->top() && navigator->top()->objectName() == QLatin1String(page), label);
      navigator->maybePop();
      QTRY_COMPARE(navigator->depth(), 1);
    }

    // This server speaks no audio: the player is asked for it and the failure is told.
    QVERIFY(env->runRow("Read aloud"));
    QTRY_VERIFY(!env->pane()->messageText().isEmpty());
    QVERIFY(!ReadAloud::instance().playingNoteId.value());
  }

  // Canopy and publish write the store and say so; the next menu reads the new state.
  void pinAndPublishWriteTheStore() {
    ActionsApp* env = app(false);
    QVERIFY(env);
    const Note note = env->open(QStringLiteral("# Pin me\n\nbody"));

    QVERIFY(env->runRow("Canopy"));
    QTRY_VERIFY(env->store().getNote(note.id)->pinned);
    QCOMPARE(env->pane()->messageText(), QString("Added to Canopy"));
    QVERIFY(env->runRow("Uncanopy"));
    QTRY_VERIFY(!env->store().getNote(note.id)->pinned);
    QCOMPARE(env->pane()->messageText(), QString("Removed from Canopy"));

    QVERIFY(env->runRow("Publish"));
    QTRY_VERIFY(env->store().getNote(note.id)->published);
    QVERIFY(env->app->core()->published());
    QCOMPARE(env->pane()->messageText(), QString("Published"));
    QVERIFY(!env->commands()->deleting());
    QVERIFY(env->actionsButton()->isEnabled());
    QVERIFY(env->runRow("Unpublish"));
    QTRY_VERIFY(!env->store().getNote(note.id)->published);
    QCOMPARE(env->pane()->messageText(), QString("Unpublished"));
  }

  // " copy" goes at the very end of the first line that is not blank.
  void duplicateBody_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("copy");
    QTest::newRow("heading") << "# Trip\n\nday one" << "# Trip copy\n\nday one";
    QTest::newRow("trailing blanks kept") << "\n  \nGroceries  \nmilk" << "\n  \nGroceries   copy\nmilk";
    QTest::newRow("blank lines only") << "\n   \n" << "\n   \n";
    QTest::newRow("empty") << "" << "";
  }
  void duplicateBody() {
    QFETCH(QString, body);
    QFETCH(QString, copy);
    QCOMPARE(NoteCommands::duplicateBody(body), copy);
  }

  // Duplicate makes a second note with the body and tags and stays on the first; Delete
  // asks, soft-deletes the note with its unsaved edit and leaves the placeholder.
  void duplicateAndDeleteEndToEnd() {
    ActionsApp* env = app(false);
    QVERIFY(env);
    const Note note = env->open(QStringLiteral("# Duplicate me  \n\nline two"), {QStringLiteral("travel")});
    const qsizetype before = env->store().listNotes().size();

    QVERIFY(env->runRow("Duplicate"));
    QTRY_COMPARE(env->store().listNotes().size(), before + 1);
    std::optional<Note> copy = env->app->noteContaining(QStringLiteral("Duplicate me   copy"));
    QVERIFY(copy);
    QCOMPARE(copy->body.value_or(QString()), QString("# Duplicate me   copy\n\nline two"));
    QCOMPARE(copy->tags, QStringList{"travel"});
    QVERIFY(!copy->pinned && !copy->published && !copy->status);
    QCOMPARE(env->pane()->messageText(), QString("Duplicated as \"Duplicate me   copy\""));
    QCOMPARE(env->app->workspace().selectedNoteId(), std::optional(note.id));

    // An edit not yet saved goes with the note: no save of it follows the delete.
    env->app->core()->setDelays(60000, EditorCore::kAutoTagDelayMs);
    env->app->core()->refocusEditor();
    QTRY_VERIFY(env->app->workspace().editorFocused());
    env->app->key(Qt::Key_End, Qt::ControlModifier);
    env->app->type(QStringLiteral(" unsaved"));
    QTRY_VERIFY(env->app->core()->markdown().contains("unsaved"));

    QVERIFY(env->runRow("Delete"));
    QTRY_VERIFY(env->layer() && env->layer()->isSettled());
    QPushButton* move = nullptr;
    for (QPushButton* b : env->layer()->content()->findChildren<QPushButton*>())
      if (b->text() == "Move to Trash") move = b;
    QVERIFY(move);
    QTest::mouseClick(move, Qt::LeftButton);
    QTRY_VERIFY(env->pane()->placeholderShown());
    QVERIFY(!env->app->workspace().selectedNoteId());
    QVERIFY(!env->app->core()->noteId());
    QVERIFY(!env->commands()->deleting());
    // Soft: still in the store, off the lists, and nothing new made from its text.
    QVERIFY(env->stored(note.id));
    QVERIFY(!env->listed(note.id));
    TestWait::run(EditorCore::kSaveDelayMs + 300);
    QVERIFY(env->app->waitSaved());
    QCOMPARE(env->store().listNotes().size(), before);
    QVERIFY(!env->app->noteContaining(QStringLiteral("unsaved")));
    QVERIFY(!env->store().getNote(note.id)->body.value_or(QString()).contains("unsaved"));
    env->app->core()->setDelays(EditorCore::kSaveDelayMs, EditorCore::kAutoTagDelayMs);
  }

  // A menu closed without a choice gives the document its focus back.
  void dismissedMenuRefocusesTheEditor() {
    ActionsApp* env = app(false);
    QVERIFY(env);
    env->open(QStringLiteral("# Focus\n\ntext"));
    env->app->core()->blurEditor();
    QTRY_VERIFY(!env->app->workspace().editorFocused());
    ActionsCard* card = env->openMenu();
    QVERIFY(card);
    QTest::keyClick(card, Qt::Key_Escape);
    QTRY_VERIFY(!env->layer());
    QTRY_VERIFY(env->app->workspace().editorFocused());
  }

  // A row done where it stands gives the keyboard back to the note: what is typed next
  // lands in it.
  void aRowDoneInPlaceGivesTheKeyboardBack() {
    ActionsApp* env = app(false);
    QVERIFY(env);
    env->open(QStringLiteral("# Keys\n\ntext"));
    env->app->core()->refocusEditor();
    QTRY_VERIFY(env->app->workspace().editorFocused());
    for (const QString& row : {QStringLiteral("Make a task"), QStringLiteral("Canopy"), QStringLiteral("Copy note ID")}) {
      QVERIFY2(env->runRow(row), qPrintable(row));
      QTRY_VERIFY2(env->app->workspace().editorFocused(), qPrintable(row));
      const QString word = QStringLiteral("after") + QString(row).remove(' ');
      env->app->type(word);
      QTRY_VERIFY2(env->app->core()->markdown().contains(word), qPrintable(row));
    }
  }

  // The app forgets the editor's focus at once when a widget of its own takes it; a page that
  // loses and regains the focus before it has reported still says that it holds it.
  void focusRegainedAtOnceIsReported() {
    ActionsApp* env = app(false);
    QVERIFY(env);
    env->open(QStringLiteral("# Focus\n\ntext"));
    env->app->core()->refocusEditor();
    QTRY_VERIFY(env->app->workspace().editorFocused());
    env->app->workspace().setEditorFocused(false);
    env->app->eval("const d = document.querySelector('.ProseMirror'); d.blur(); d.focus(); true");
    QTRY_VERIFY(env->app->workspace().editorFocused());
  }

  // While a delete or a publish toggle runs the button is disabled, the menu does not
  // open, and a row chosen in a menu that was open already does nothing.
  void busyNoteDropsChoices() {
    ActionsApp* env = app(false);
    QVERIFY(env);
    const Note note = env->open(QStringLiteral("# Busy\n\ntext"));
    ActionsCard* card = env->openMenu();
    QVERIFY(card);
    QSignalSpy told(env->commands(), &NoteCommands::message);
    env->commands()->setDeleting(true);
    QVERIFY(env->choose(card, "Canopy"));
    QCoreApplication::processEvents();
    QVERIFY(!env->store().getNote(note.id)->pinned);
    QCOMPARE(told.count(), 0);

    QToolButton* button = env->actionsButton();
    QVERIFY(button);
    QVERIFY(!button->isEnabled());
    env->pane()->showNoteActions(button);
    TestWait::run(200);
    QVERIFY(!env->layer());
    env->commands()->setDeleting(false);
    QVERIFY(button->isEnabled());
    QVERIFY(env->runRow("Canopy"));
    QTRY_VERIFY(env->store().getNote(note.id)->pinned);
  }

  // "Copy note ID", "View on site" through the desktop's launcher (and its refusal), and
  // "Save as template…" with the title as the suggested name.
  void smallCommands() {
    ActionsApp* env = app(true);
    QVERIFY(env);
    const Note note = env->pulledPublished(QStringLiteral("# Site note\n\nbody"), QStringLiteral("site-note"));
    QVERIFY(env->app->openNote(note.id));

    QVERIFY(env->runRow("Copy note ID"));
    QCOMPARE(QGuiApplication::clipboard()->text(), note.id);
    QCOMPARE(env->pane()->messageText(), QString("Note ID copied"));

    RecordingUrlLauncher launcher;
    StandIns::setUrlLauncher(&launcher);
    QVERIFY(env->runRow("View on site"));
    const QUrl site(_server.baseUrl() + "/site-note");
    QCOMPARE(launcher.opened, QList<QUrl>{site});
    launcher.opens = false;
    QVERIFY(env->runRow("View on site"));
    StandIns::setUrlLauncher(nullptr);
    QCOMPARE(env->pane()->messageText(), "Could not open " + site.toString());

    QVERIFY(env->runRow("Save as template…"));
    QTRY_VERIFY(env->layer() && env->layer()->isSettled());
    auto* field = env->layer()->content()->findChild<QLineEdit*>();
    QVERIFY(field);
    QCOMPARE(field->text(), QString("Site note"));
    QPushButton* save = nullptr;
    for (QPushButton* b : env->layer()->content()->findChildren<QPushButton*>())
      if (b->text() == "Save") save = b;
    QVERIFY(save);
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_COMPARE(env->pane()->messageText(), QString("Template “Site note” saved"));
    QTRY_VERIFY(env->app->workspace().editorFocused());
  }

  // "Note info" opens the card for the open note; its re-extract walks the attachments of
  // the index status one after another and then re-embeds the note.
  void noteInfoReextractsEachAttachment_data() {
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("attachments")
        << QByteArray(R"({"indexed":true,"attachments":[{"id":"a1"},5,{"id":7},{"id":"a2"}]})")
        << QStringList{"GET index-status", "POST a1", "POST a2", "POST reembed"};
    QTest::newRow("no attachments") << QByteArray(R"({"indexed":true})")
                                    << QStringList{"GET index-status", "POST reembed"};
  }
  void noteInfoReextractsEachAttachment() {
    QFETCH(QByteArray, status);
    QFETCH(QStringList, calls);
    ActionsApp* env = app(true);
    QVERIFY(env);
    const Note note = env->open(QStringLiteral("# Info\n\nwith files"));
    const QString base = QStringLiteral("/api/notes/%1").arg(note.id);
    _server.routeJson("GET", base + "/index-status", status);
    _server.routeJson("POST", base + "/reembed", "{}");
    _server.routePrefix("POST", QStringLiteral("/api/attachments/"), [](const TestHttpServer::Request&) {
      return TestHttpServer::Response::json(QByteArray("{}"));
    });

    QVERIFY(env->runRow("Note info"));
    QTRY_VERIFY(env->layer() && env->layer()->isSettled());
    auto* card = qobject_cast<NoteInfoCard*>(env->layer()->content());
    if (!card) card = env->layer()->findChild<NoteInfoCard*>();
    QVERIFY(card);

    _server.clearRequests();
    QFuture<void> done = env->commands()->reextract(note.id);
    QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), 10000);
    QStringList seen;
    for (const TestHttpServer::Request& r : _server.requests()) {
      if (r.path.startsWith(base)) seen << QString::fromLatin1(r.method) + " " + r.path.section('/', -1);
      else if (r.path.startsWith("/api/attachments/")) seen << "POST " + r.path.section('/', -2, -2);
    }
    QCOMPARE(seen, calls);

    // The card's date and place edits reach the store as UTC text.
    const QDateTime local(QDate(2024, 3, 5), QTime(14, 30), Qt::LocalTime);
    QFuture<void> created = env->commands()->setCreated(note.id, local);
    QFuture<void> published = env->commands()->setPublished(note.id, local);
    QFuture<void> placed = env->commands()->setLocation(note.id, 48.5, 9.25);
    QVERIFY(created.isFinished() && published.isFinished() && placed.isFinished());
    const Note after = *env->store().getNote(note.id);
    QCOMPARE(parseInstant(after.createdAtIso), std::optional(local.toUTC()));
    QCOMPARE(parseInstant(after.publishedAt), std::optional(local.toUTC()));
    QVERIFY(after.published);
    QCOMPARE(after.lat, std::optional(48.5));
    QCOMPARE(after.lon, std::optional(9.25));
    // The pane's publish state follows only the next load.
    QVERIFY(!env->app->core()->published());

    env->layer()->finish(std::nullopt);
    QTRY_VERIFY(!env->layer());
    QTRY_VERIFY(env->app->workspace().editorFocused());
  }
};

CORVEL_APP_TEST_MAIN(TestNoteActions)
#include "tst_note_actions.moc"
