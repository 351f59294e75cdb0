// test-options: WEBENGINE TIMEOUT 600 LIBS corvel_app_harness Qt6::WebEngineWidgets
// Version history of the open note as the application assembles it: the server's
// versions listed with their differences, a restore through the server and the editor,
// and what the screen says when the server does not answer as hoped.
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QWebEngineView>
#include <QtTest>

#include "app/api/corvel_client.h"
#include "app/data/local_store.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/editor/note_version_row.h"
#include "app/screens/editor/note_versions_screen.h"
#include "app/services/version_diff.h"
#include "app/state/editor_core.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/root_navigator.h"
#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"
#include "runner/main_window.h"
#include "support/api_test_env.h"
#include "support/app_harness.h"
#include "support/feed_server.h"
#include "support/test_wait.h"

namespace {

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

// Ages are counted back from now because the rows show relative times; the callers below add a few
// seconds or a minute to the whole unit, so 2 * 3600 + 60 stands for "2h ago".
QString isoAgo(qint64 seconds) {
  return QDateTime::currentDateTimeUtc().addSecs(-seconds).toString(Qt::ISODateWithMs);
}

// Each character of the diff's document with its mark before it: "+" added, "-" removed
// (struck through), "=" plain; line breaks left out.
QString marksOf(QTextBrowser* view) {
  // Walks each block's fragments, runs of text that share one character format. Marking every
  // character rather than every run makes the result independent of how the document splits its
  // runs: an added "ab" gives "+a+b" whether it is one fragment or two.
  QString out;
  for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      // Strike-out is tested first, so a removed run that also has a background colour still
      // counts as "-".
      const QChar mark = f.fontStrikeOut() ? u'-' : (f.background().style() != Qt::NoBrush ? u'+' : u'=');
      for (const QChar c : it.fragment().text())
        if (c != QChar::ParagraphSeparator && c != u'\n') out += QString(mark) + c;
    }
  }
  return out;
}

// The same notation built straight from diff segments, for comparison with what the view shows:
// {0, "a"}, {1, "b"} gives "=a+b". Line breaks are dropped here because the view turns them into
// separate blocks, where they are not part of the text.
QString marksOf(const QList<DiffSegment>& segments) {
  QString out;
  for (const DiffSegment& seg : segments)
    for (const QChar c : seg.text)
      if (c != u'\n') out += QString(seg.op < 0 ? u'-' : seg.op > 0 ? u'+' : u'=') + c;
  return out;
}

}  // namespace

// One application, store and server live through all the cases, so the request log and the stored
// notes pile up. Each case therefore opens a note of its own, and searches of the log go by that
// note's id, mostly from the log's size noted beforehand.
class TestNoteVersions : public QObject {
  Q_OBJECT

  TestHttpServer http;
  FeedServer feed{&http};
  QTemporaryDir dir;
  std::unique_ptr<KeyValueStore> prefs;
  MemorySecretStore secrets;
  // Declared last, so it is destroyed before the prefs and secrets it received as raw pointers and
  // before the server it talks to.
  std::unique_ptr<AppHarness> app;

  EditorPane* pane() const { return app->editor(); }
  // The page answers with a JSON string whose "md" field is the Markdown. An answer that does not
  // parse yields an empty string, so a comparison with the expected text fails rather than
  // crashes.
  QString pageMarkdown() const {
    return QJsonDocument::fromJson(app->eval("getDocPair()").toString().toUtf8()).object().value("md").toString();
  }
  // A missing note reads "<gone>", which keeps it apart from a note whose body is empty or unset.
  QString stored(const QString& id) const {
    const std::optional<Note> n = app->store()->getNote(id);
    return n ? n->body.value_or(QString()) : QStringLiteral("<gone>");
  }
  // A stored note the server has, open in the editor.
  Note openSyncedNote(const QString& body) {
    // The local write leaves the note waiting to be pushed; marking every waiting payload clean
    // makes the store treat it as already sent. A later push of this note then comes from what the
    // case did. The feed gets no version from this, so cases add their own.
    const Note note = app->store()->upsertNoteLocal(body, {});
    app->store()->markNotesClean(app->store()->dirtyNotePayloads());
    if (!app->openNote(note.id)) qWarning("the note did not open");
    return note;
  }
  NoteVersionsScreen* screen() const { return app->window()->findChild<NoteVersionsScreen*>(); }
  // Opens the screen and waits for its list (or its message).
  NoteVersionsScreen* openScreen() {
    pane()->openVersions();
    NoteVersionsScreen* s = nullptr;
    // The screen is looked up again on each try, since it may not exist right after
    // openVersions(). After ten seconds the result is null, which callers must check before using
    // it.
    if (!TestWait::until([&] { return (s = screen()) && !s->isLoading(); }, 10000)) return nullptr;
    return s;
  }
  ModalLayer* settledDialog() const {
    ModalLayer* layer = nullptr;
    // A layer counts only once it reports itself settled, so the buttons are not pressed while the
    // dialog is still appearing. Null after five seconds.
    if (!TestWait::until([&] { return (layer = ModalLayer::topmost(app->window())) && layer->isSettled(); }, 5000))
      return nullptr;
    return layer;
  }
  void leave(NoteVersionsScreen* s) {
    // A QPointer turns null when its object is destroyed, so this waits for the screen to be
    // deleted and not merely hidden. A failure here returns from this helper only; the calling
    // case is marked failed but runs on.
    QPointer<NoteVersionsScreen> guard(s);
    s->findChild<QPushButton*>(QStringLiteral("versionsBack"))->click();
    QTRY_VERIFY(!guard);
  }
  int indexOf(const QByteArray& method, const QString& path, int from = 0) const {
    // Works on a copy of the log. The search includes index `from` itself, so the log's size taken
    // before an action is the right start: with 12 requests logged, the next one has index 12.
    // Indexes also tell which of two requests came first.
    const QList<Request> log = http.requests();
    for (int i = from; i < log.size(); ++i)
      if (log[i].method == method && log[i].path == path) return i;
    return -1;
  }
  // The first push after request `from` that carries the note with this body.
  int pushWith(const QString& id, const QString& body, int from = 0) const {
    // A push may carry several notes, so each entry is checked, and id and body must match in the
    // same entry. -1 means no such push, which lets callers test for absence too.
    const QList<Request> log = http.requests();
    for (int i = from; i < log.size(); ++i) {
      if (log[i].path != QLatin1String("/api/sync/push")) continue;
      for (const QJsonValue& n : log[i].json().toObject().value("notes").toArray())
        if (n.toObject().value("id").toString() == id && n.toObject().value("body").toString() == body) return i;
    }
    return -1;
  }

 private slots:
  void initTestCase() {
    QVERIFY(http.listen());
    http.route("GET", QStringLiteral("/sync/stream"), [](const Request&) { return eventStream(); });
    prefs = std::make_unique<KeyValueStore>(dir.filePath(QStringLiteral("corvel.conf")));
    CorvelClient client(prefs.get(), &secrets);
    // Saving is asynchronous, and the harness below is given the same prefs and secrets, so the
    // address and token must be in place before the application starts.
    QFuture<void> saved = client.saveConfig(http.baseUrl(), QStringLiteral("device-token"));
    QVERIFY(TestWait::until([&] { return saved.isFinished(); }, 10000));
    AppHarness::Options options;
    options.prefs = prefs.get();
    options.secrets = &secrets;
    app = std::make_unique<AppHarness>(options);
    QVERIFY(app->startToEditor());
  }
  void cleanupTestCase() { app.reset(); }

  void listsVersionsWithTheirDifferences() {
    const Note note = openSyncedNote(QStringLiteral("# Trip\n\nbook the train"));
    feed.addVersion(note.id, QStringLiteral("# Trip\n\nbook the plane"), QStringLiteral("web"), isoAgo(2 * 3600 + 60));
    // Versions are numbered in the order they are added, so this one becomes version 2 and stands
    // in the first row.
    feed.addVersion(note.id, QStringLiteral("# Trip\n\nbook the train"), QStringLiteral("sync"), isoAgo(5 * 60 + 5));
    NoteVersionsScreen* s = openScreen();
    QVERIFY(s);
    QCOMPARE(app->window()->findChild<RootNavigator*>()->top(), s);
    QCOMPARE(s->rows().size(), 2);
    // The server's order: newest first.
    QCOMPARE(s->rows()[0]->accessibleName(), QString("Version 2"));
    QCOMPARE(s->rows()[0]->subtitle(), QString("5m ago  ·  sync"));
    QCOMPARE(s->rows()[1]->accessibleName(), QString("Version 1"));
    QCOMPARE(s->rows()[1]->subtitle(), QString("2h ago  ·  web"));

    // What changed since version 1, marked; the same text has no marks.
    NoteVersionRow* older = s->rows()[1];
    QVERIFY(!older->isExpanded());
    // QTest delivers a click straight to the widget it is given, so the child under the point is
    // hit, as a real pointer would hit it, instead of the row itself.
    QTest::mouseClick(older->childAt(20, 15), Qt::LeftButton);
    QVERIFY(older->isExpanded());
    QTRY_VERIFY(!older->diffPlainText().isEmpty());
    // The version's text comes first and the note's body second, so "+" marks what the note gained
    // since. The expected marks come from diffSegments, as the case does not fix which letters of
    // "plane" and "train" count as common.
    const QString expected = marksOf(diffSegments(QStringLiteral("# Trip\n\nbook the plane"), note.body.value()));
    QCOMPARE(marksOf(older->diffView()), expected);
    // Neither text contains these signs, so finding both proves that the comparison above covered
    // a real removal and a real addition.
    QVERIFY(expected.contains(u'-') && expected.contains(u'+'));
    QVERIFY(older->findChild<QLabel*>(QStringLiteral("versionDiffNote"))->text() ==
            "Changes since this version — green was added, struck-through was removed.");
    QCOMPARE(older->restoreButton()->text(), QString("Restore this version"));
    NoteVersionRow* same = s->rows()[0];
    same->setExpanded(true);
    QTRY_COMPARE(same->diffPlainText(), QString("# Trip\n\nbook the train"));
    QCOMPARE(marksOf(same->diffView()), marksOf(QList<DiffSegment>{{0, QStringLiteral("# Trip\n\nbook the train")}}));
    leave(s);
  }

  // What the screen shows for each answer of the server.
  void answersOfTheServer_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("rows");  // "title|subtitle"
    const QString recent = isoAgo(3 * 3600 + 60);
    QTest::newRow("refused token") << 401 << QByteArray(R"({"error":"unauthorized"})")
                                   << QStringLiteral("Unauthorized — check your token in Settings.") << QStringList{};
    QTest::newRow("server error") << 500 << QByteArray(R"({"error":"boom"})") << QStringLiteral("Could not load version history.")
                                  << QStringList{};
    // An object where an array is expected counts as an empty history, not as a failure.
    QTest::newRow("a map, not a list") << 200 << QByteArray(R"({"versions":[{"version":1}]})")
                                       << QStringLiteral("No earlier versions yet.") << QStringList{};
    QTest::newRow("empty list") << 200 << QByteArray("[]") << QStringLiteral("No earlier versions yet.") << QStringList{};
    // Of six entries, 1 and "text" are not objects and give no row. 3.0 reads as version 3, while
    // "7" is a string and falls back to 0. A missing or unreadable time is left out of the
    // subtitle, and the separator appears only when both age and source are there.
    QTest::newRow("odd entries")
        << 200
        << QStringLiteral(R"([1,"text",{"version":3.0,"created_at":"%1"},{"version":"7","source":"web"},)"
                          R"({"created_at":"not a time"},{"version":2,"created_at":"%1","source":"import"}])")
               .arg(recent)
               .toUtf8()
        << QString()
        << QStringList{"Version 3|3h ago", "Version 0|web", "Version 0|", "Version 2|3h ago  ·  import"};
  }
  void answersOfTheServer() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(QStringList, rows);
    // The row's tag goes into the title, and each row gets a new note, so the route below has a
    // path of its own and answers from earlier rows cannot mix in.
    const Note note = openSyncedNote(QStringLiteral("# Answers ") + QTest::currentDataTag());
    // Status and body are captured by value because the route stays registered after this function
    // returns.
    http.route("GET", "/api/notes/" + note.id + "/versions", [status, body](const Request&) {
      return Response::json(body, status);
    });
    NoteVersionsScreen* s = openScreen();
    QVERIFY(s);
    QCOMPARE(s->messageText(), message);
    QStringList shown;
    for (NoteVersionRow* row : s->rows()) shown << row->accessibleName() + '|' + row->subtitle();
    QCOMPARE(shown, rows);
    leave(s);
  }

  // Back, a cancelled dialog and a dismissed one change nothing; a failed restore leaves
  // the screen open with its notice.
  void cancelBackAndFailureChangeNothing() {
    const Note note = openSyncedNote(QStringLiteral("# Keep\n\nas it is"));
    feed.addVersion(note.id, QStringLiteral("# Keep\n\nolder"), QStringLiteral("web"));
    const QString updatedAt = app->store()->getNote(note.id)->updatedAtIso.value_or(QString());
    const int before = int(http.requests().size());
    const QString restorePath = "/api/notes/" + note.id + "/versions/1/restore";

    NoteVersionsScreen* s = openScreen();
    QVERIFY(s);
    s->rows()[0]->setExpanded(true);
    s->rows()[0]->restoreButton()->click();
    ModalLayer* layer = settledDialog();
    QVERIFY(layer);
    QCOMPARE(layer->content()->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), QString("Restore version 1?"));
    QVERIFY(layer->content()->findChildren<QLabel*>().last()->text().startsWith("The note is rolled back to this version."));
    layer->content()->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    QTRY_VERIFY(!ModalLayer::topmost(app->window()));
    // The argument is the version's number, not a row index; this call opens the same dialog as
    // the button.
    s->restore(1);
    layer = settledDialog();
    QVERIFY(layer);
    QTest::keyClick(layer, Qt::Key_Escape);  // as a click on the barrier: no answer
    QTRY_VERIFY(!ModalLayer::topmost(app->window()));
    QCOMPARE(screen(), s);
    QVERIFY(!s->isRestoring());
    QCOMPARE(indexOf("POST", restorePath, before), -1);

    // The server refuses the restore: the screen stays, with its notice.
    feed.failWith.insert(restorePath, 500);
    s->restore(1);
    layer = settledDialog();
    QVERIFY(layer);
    layer->content()->findChild<QPushButton*>(QStringLiteral("restoreButton"))->click();
    // Waiting for the request first makes sure that the end of the restoring state below follows
    // an attempt that really reached the server.
    QTRY_VERIFY(indexOf("POST", restorePath, before) >= 0);
    QTRY_VERIFY(!s->isRestoring());
    QVERIFY(!s->dimmed());
    QVERIFY(s->rows()[0]->restoreButton()->isEnabled());
    QCOMPARE(NoticeArea::of(app->window())->current().text, QString("Could not restore that version."));
    QCOMPARE(screen(), s);
    feed.failWith.remove(restorePath);

    // Back: nothing comes back and the editor writes nothing.
    leave(s);
    // An absence cannot be waited for, so a late save or push gets one second to show itself
    // before the checks.
    TestWait::run(1000);
    QCOMPARE(app->store()->getNote(note.id)->updatedAtIso.value_or(QString()), updatedAt);
    QCOMPARE(pageMarkdown(), QString("# Keep\n\nas it is"));
    QCOMPARE(pushWith(note.id, QStringLiteral("# Keep\n\nas it is"), before), -1);
    QVERIFY(app->store()->dirtyNotePayloads().empty());
  }

  // A restore: the server rolls back, the editor shows and saves the restored body, and
  // the next push sends it.
  void restoreTakesTheVersionIntoTheEditor() {
    const Note note = openSyncedNote(QStringLiteral("# Plan\n\nsecond draft"));
    feed.addVersion(note.id, QStringLiteral("# Plan\n\nfirst draft"), QStringLiteral("web"));
    feed.addVersion(note.id, QStringLiteral("# Plan\n\nsecond draft"), QStringLiteral("sync"));
    const int before = int(http.requests().size());
    NoteVersionsScreen* s = openScreen();
    QVERIFY(s);
    QPointer<NoteVersionsScreen> guard(s);
    // Rows run newest first, so index 1 is version 1, the first draft.
    s->rows()[1]->setExpanded(true);
    s->rows()[1]->restoreButton()->click();
    ModalLayer* layer = settledDialog();
    QVERIFY(layer);
    // The checks after this click run without returning to the event loop, so the restoring state
    // must be set within the click itself, before any answer can be handled.
    layer->content()->findChild<QPushButton*>(QStringLiteral("restoreButton"))->click();
    // Dimmed, with no second restore, until the server answers.
    QVERIFY(s->isRestoring());
    QVERIFY(s->dimmed());
    QVERIFY(!s->rows()[1]->restoreButton()->isEnabled());
    QTRY_VERIFY(!guard);
    QTRY_COMPARE(pageMarkdown(), QString("# Plan\n\nfirst draft"));
    QTRY_COMPARE(stored(note.id), QString("# Plan\n\nfirst draft"));
    QTRY_COMPARE(pane()->messageText(), QString("Version restored"));
    const int restored = indexOf("POST", "/api/notes/" + note.id + "/versions/1/restore", before);
    QVERIFY(restored >= 0);
    // The search starts at the restore request, so an earlier push cannot satisfy it, and -1 fails
    // the comparison as well.
    QTRY_VERIFY_WITH_TIMEOUT(pushWith(note.id, QStringLiteral("# Plan\n\nfirst draft"), restored) > restored, 10000);
    QStringList sources;
    for (const QJsonObject& v : feed.versionsOf(note.id)) sources << v.value("source").toString();
    QVERIFY(sources.contains("restore"));
  }

  // An edit not saved yet reaches the server before the restore replaces it, so the
  // server's history holds it.
  void unsavedEditIsPushedBeforeTheRestore() {
    const Note note = openSyncedNote(QStringLiteral("# Draft"));
    feed.addVersion(note.id, QStringLiteral("# Draft\n\nolder"), QStringLiteral("web"));
    // No autosave of its own during the test: only the restore saves the edit.
    app->core()->setDelays(600000, 600000);
    pane()->webView()->setFocus();
    app->eval(EditorPageBridge::encodeCall("focusTitle", {}));
    app->type(QStringLiteral(" unsaved"));
    // Typing reaches the editor core through the page asynchronously; opening the history before
    // that would leave nothing unsaved to push.
    QTRY_VERIFY(app->core()->hasUnsavedEdit());
    const int before = int(http.requests().size());
    NoteVersionsScreen* s = openScreen();
    QVERIFY(s);
    QPointer<NoteVersionsScreen> guard(s);
    s->restore(1);
    ModalLayer* layer = settledDialog();
    QVERIFY(layer);
    layer->content()->findChild<QPushButton*>(QStringLiteral("restoreButton"))->click();
    // Longer than the default wait, since the edit's push and the restore both have to finish
    // before the screen closes.
    QTRY_VERIFY_WITH_TIMEOUT(!guard, 10000);
    const int restored = indexOf("POST", "/api/notes/" + note.id + "/versions/1/restore", before);
    QVERIFY(restored >= 0);
    const int edit = pushWith(note.id, QStringLiteral("# Draft unsaved"), before);
    QVERIFY(edit >= 0);
    // Log positions give the order: a push at 20 and a restore at 21 pass, the reverse fails.
    QVERIFY(edit < restored);
    // The pushed edit stands between the older version and the one the restore adds, hence index
    // 1.
    QCOMPARE(feed.versionsOf(note.id).at(1).value("body").toString(), QString("# Draft unsaved"));
    QTRY_COMPARE(stored(note.id), QString("# Draft\n\nolder"));
    // The core belongs to the shared application, so the usual delays are put back.
    app->core()->setDelays(EditorCore::kSaveDelayMs, EditorCore::kAutoTagDelayMs);
  }
};

// The class has Q_OBJECT inside a .cpp file, so its generated moc code is included below, after
// the full class definition.
CORVEL_APP_TEST_MAIN(TestNoteVersions)
#include "tst_note_versions.moc"
