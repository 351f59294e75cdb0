// test-options: WEBENGINE TIMEOUT 600 LIBS corvel_app_harness Qt6::WebEngineWidgets
// Live editing of a note with an edit link: the app as `corvel` assembles it and a second
// editor page join the same note on the real collaboration server (Hocuspocus in front of
// the test HTTP server); what one types reaches the other, the local store waits until the
// session ends, and the token stays out of URLs, logs and the page's reach.
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

#include "app/api/corvel_client.h"
#include "app/data/local_store.h"
#include "app/models/builtin_appearances.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/editor/note_versions_screen.h"
#include "app/widgets/modal_layer.h"
#include "runner/main_window.h"
#include "app/state/editor_core.h"
#include "app/state/workspace_controller.h"
#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"
#include "support/app_harness.h"
#include "support/collab_server.h"
#include "support/configured_app.h"
#include "support/editor_page_harness.h"
#include "support/feed_server.h"
#include "support/log_capture.h"
#include "support/test_http_server.h"
#include "support/test_wait.h"

namespace {

const QString kToken = QStringLiteral("device-token");

QString markdownOf(EditorCore* core) {
  return jsonObjectOf(evalIn(core->bridge()->page(), QStringLiteral("getDocPair()"))).value("md").toString();
}

// Puts the caret at the end of the document, where the keystrokes go.
void caretToEnd(EditorCore* core) {
  evalIn(core->bridge()->page(),
         QStringLiteral("(() => { const d = document.querySelector('.doc'); d.focus();"
                        " const r = document.createRange(); r.selectNodeContents(d); r.collapse(false);"
                        " const s = getSelection(); s.removeAllRanges(); s.addRange(r); })()"));
}

// A second editor on the same store, with a client of its own (its own token), in a web
// view of its own: another window on the same note.
struct SecondEditor {
  QTemporaryDir dir;
  KeyValueStore prefs{dir.filePath(QStringLiteral("second.conf"))};
  MemorySecretStore secrets;
  CorvelClient client{&prefs, &secrets};
  WorkspaceController workspace;
  Observable<AppearanceSpec> look{builtinAppearances().front()};
  std::unique_ptr<EditorCore> core;
  QWebEngineView view;

  bool start(const QString& baseUrl, const QString& token, std::shared_ptr<LocalStore> store) {
    QFuture<void> saved = client.saveConfig(baseUrl, token);
    if (!TestWait::until([&] { return saved.isFinished(); }, 10000)) return false;
    core = std::make_unique<EditorCore>(std::move(store), &workspace, &client, &look, EditorCore::Hooks{});
    view.setPage(enginePage(core->bridge()->page()));
    view.resize(800, 600);
    view.show();
    core->start();
    return TestWait::until([&] { return core->loadedKey().has_value() && !core->loadingSelection(); }, 30000);
  }
  bool open(const QString& id) {
    workspace.selectNote(id);
    return TestWait::until(
        [&] { return core->loadedKey() && *core->loadedKey() == core->selectionKey() && !core->loadingSelection(); },
        15000);
  }
  void type(const QString& text) {
    caretToEnd(core.get());
    QTest::keyClicks(view.focusProxy(), text);
  }
};

}  // namespace

class TestLiveCollaboration : public QObject {
  Q_OBJECT

  LogCapture _log;
  TestHttpServer _http;
  std::unique_ptr<FeedServer> _feed;
  CollabServer _collab;
  ConfiguredApp _app;
  // The server's sharing switch, and the notes that have an edit link.
  bool _sharingEnabled = true;
  QSet<QString> _editLinks;
  // Notes whose share links come late.
  QSet<QString> _slowShares;
  QString _siteName = QStringLiteral("  Ada  ");

  EditorCore* core() const { return _app.app->core(); }
  LocalStore& store() const { return *_app.app->store(); }
  Note noteWithEditLink(const QString& body) {
    Note note = store().upsertNoteLocal(body, {});
    _editLinks.insert(note.id);
    return note;
  }
  void typeInApp(const QString& text) {
    caretToEnd(core());
    _app.app->type(text);
  }
  // The room has this many joins let in.
  bool joined(int count) const {
    return TestWait::until([&] { return _collab.accepted().size() >= count; }, 15000);
  }

 private slots:
  void initTestCase() {
    QVERIFY(_http.listen());
    // The share links and the site, as the server answers them: before the feed server's
    // own share routes, since the first pattern given wins.
    _http.routePattern("GET", QStringLiteral("/api/notes/[^/]+/shares"), [this](const TestHttpServer::Request& r) {
      const QString id = r.path.section(u'/', 3, 3);
      QJsonArray items;
      items.append(QJsonObject{{"id", "view-" + id}, {"permission", "view"}, {"url", "http://127.0.0.1/s/v" + id}});
      if (_editLinks.contains(id))
        items.append(QJsonObject{{"id", "edit-" + id}, {"permission", "edit"}, {"url", "http://127.0.0.1/s/e" + id}});
      TestHttpServer::Response answer =
          TestHttpServer::Response::json(QJsonObject{{"items", items}, {"sharing_enabled", _sharingEnabled}});
      if (_slowShares.contains(id)) answer.delayMs = 1500;
      return answer;
    });
    _http.route("GET", "/api/site", [this](const TestHttpServer::Request&) {
      return TestHttpServer::Response::json(QJsonObject{{"name", _siteName}});
    });
    _feed = std::make_unique<FeedServer>(&_http);
    QVERIFY(_collab.start(_http.baseUrl(), kToken));
    QVERIFY(_app.startApp(_collab.baseUrl()));
  }

  void cleanupTestCase() {
    _app.app.reset();
    _collab.stop();
    // The token is never in a WebSocket's address, nor in anything the process logged.
    QVERIFY(!_collab.upgrades().isEmpty());
    for (const QString& url : _collab.upgrades()) QCOMPARE(url, QStringLiteral("/api/collab"));
    for (const QString& line : _log.lines()) QVERIFY2(!line.contains(kToken), qPrintable(line));
  }

  void twoEditorsShareTheirTypingAndWriteNothingWhileLive() {
    const Note note = noteWithEditLink(QStringLiteral("# Plan\n\nFirst line"));
    const int before = _collab.accepted().size();
    QVERIFY(_app.app->openNote(note.id));
    QTRY_VERIFY_WITH_TIMEOUT(core()->collabActive(), 15000);

    // The second's site has a name of blanks only: its owner is "Me".
    _siteName = QStringLiteral("   ");
    SecondEditor second;
    QVERIFY(second.start(_collab.baseUrl(), kToken, _app.app->store()));
    QVERIFY(second.open(note.id));
    QTRY_VERIFY_WITH_TIMEOUT(second.core->collabActive(), 15000);
    _siteName = QStringLiteral("  Ada  ");
    QVERIFY(joined(before + 2));
    QCOMPARE(_collab.accepted().mid(before), QStringList({note.id, note.id}));
    // The second joined a room that the first had seeded with the note.
    QVERIFY(markdownOf(second.core.get()).contains("First line"));

    QSignalSpy savedByApp(core(), &EditorCore::persisted);
    QSignalSpy savedBySecond(second.core.get(), &EditorCore::persisted);
    typeInApp(QStringLiteral(" from the app"));
    QTRY_VERIFY_WITH_TIMEOUT(markdownOf(second.core.get()).contains("First line from the app"), 1000);
    // Each sees the other's caret under the owner's name.
    const QString caretLabel = QStringLiteral("document.querySelector('.collaboration-carets__label')?.textContent");
    QTRY_COMPARE_WITH_TIMEOUT(evalIn(second.core->bridge()->page(), caretLabel).toString(), QStringLiteral("Ada"), 5000);
    second.type(QStringLiteral(" and the second"));
    QTRY_VERIFY_WITH_TIMEOUT(markdownOf(core()).contains("and the second"), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(_app.app->eval(caretLabel).toString(), QStringLiteral("Me"), 5000);

    // Their saves run and store nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!savedByApp.isEmpty() && !savedBySecond.isEmpty(), 10000);
    const Note stored = *store().getNote(note.id);
    QCOMPARE(stored.body.value_or(QString()), note.body.value_or(QString()));
    QCOMPARE(stored.updatedAtIso.value_or(QString()), note.updatedAtIso.value_or(QString()));

    // The app moves on to another note: the session ends, what was typed live in the
    // note it leaves is stored, and the next note saves as ever.
    const Note other = store().upsertNoteLocal(QStringLiteral("# Other\n\nplain"), {});
    QVERIFY(_app.app->openNote(other.id));
    QVERIFY(!core()->collabActive());
    QTRY_VERIFY_WITH_TIMEOUT(store().getNote(note.id)->body->contains("from the app and the second"), 10000);
    typeInApp(QStringLiteral(" saved"));
    QTRY_VERIFY_WITH_TIMEOUT(store().getNote(other.id)->body->contains("plain saved"), 10000);
    QVERIFY(second.core->collabActive());
  }

  void aDroppedSessionEndsAndAutosaveResumes() {
    const Note note = noteWithEditLink(QStringLiteral("# Dropped\n\nbefore"));
    SecondEditor second;
    QVERIFY(second.start(_collab.baseUrl(), kToken, _app.app->store()));
    QVERIFY(second.open(note.id));
    QTRY_VERIFY_WITH_TIMEOUT(second.core->collabActive(), 15000);
    QSignalSpy saved(second.core.get(), &EditorCore::persisted);
    second.type(QStringLiteral(" typed live"));
    QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), 10000);
    QCOMPARE(store().getNote(note.id)->body.value_or(QString()), note.body.value_or(QString()));

    _collab.dropConnections();
    QTRY_VERIFY_WITH_TIMEOUT(!second.core->collabActive(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(store().getNote(note.id)->body->contains("before typed live"), 10000);
    second.type(QStringLiteral(" and after"));
    QTRY_VERIFY_WITH_TIMEOUT(store().getNote(note.id)->body->contains("typed live and after"), 10000);
  }

  // A version restored while the note is live says so once the history has gone.
  void aRestoreInALiveSessionIsTold() {
    const Note note = noteWithEditLink(QStringLiteral("# Restored live\n\nnow"));
    _feed->addVersion(note.id, QStringLiteral("# Restored live\n\nbefore"), QStringLiteral("web"));
    QVERIFY(_app.app->openNote(note.id));
    QTRY_VERIFY_WITH_TIMEOUT(core()->collabActive(), 15000);
    EditorPane* pane = _app.app->editor();
    pane->openVersions();
    NoteVersionsScreen* s = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((s = _app.app->window()->findChild<NoteVersionsScreen*>()) && !s->isLoading(), 10000);
    QPointer<NoteVersionsScreen> guard(s);
    s->restore(1);
    ModalLayer* layer = nullptr;
    QTRY_VERIFY((layer = ModalLayer::topmost(_app.app->window())) && layer->isSettled());
    layer->content()->findChild<QPushButton*>(QStringLiteral("restoreButton"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!guard, 10000);
    QTRY_COMPARE(pane->messageText(), QString("Version restored"));
  }

  // A wrong token, a server without sharing and a note without an edit link all leave
  // ordinary local editing.
  void joinsThatCannotHappenLeaveLocalEditing_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("sharing");
    QTest::addColumn<bool>("editLink");
    QTest::addColumn<bool>("refused");
    QTest::newRow("wrong token") << QStringLiteral("stolen-guess") << true << true << true;
    QTest::newRow("sharing off") << kToken << false << true << false;
    QTest::newRow("no edit link") << kToken << true << false << false;
  }
  void joinsThatCannotHappenLeaveLocalEditing() {
    QFETCH(QString, token);
    QFETCH(bool, sharing);
    QFETCH(bool, editLink);
    QFETCH(bool, refused);
    _sharingEnabled = sharing;
    const Note note = store().upsertNoteLocal(QStringLiteral("# Local\n\nalone"), {});
    if (editLink) _editLinks.insert(note.id);
    const int refusedBefore = _collab.refused().size();
    const int sharesAsked = _http.requestsTo("/api/notes/" + note.id + "/shares").size();
    SecondEditor second;
    QVERIFY(second.start(_collab.baseUrl(), token, _app.app->store()));
    QVERIFY(second.open(note.id));
    QTRY_VERIFY_WITH_TIMEOUT(_http.requestsTo("/api/notes/" + note.id + "/shares").size() > sharesAsked, 10000);
    if (refused) QTRY_VERIFY_WITH_TIMEOUT(_collab.refused().size() > refusedBefore, 10000);
    second.type(QStringLiteral(" edited"));
    QTRY_VERIFY_WITH_TIMEOUT(store().getNote(note.id)->body->contains("alone edited"), 10000);
    QVERIFY(!second.core->collabActive());
    QVERIFY(!_collab.accepted().contains(note.id));
    _sharingEnabled = true;
  }

  void movingOnBeforeTheLinksArriveCancelsTheJoin() {
    const Note slow = noteWithEditLink(QStringLiteral("# Slow"));
    _slowShares.insert(slow.id);
    QVERIFY(_app.app->openNote(slow.id));
    QVERIFY(_app.app->openNote(store().upsertNoteLocal(QStringLiteral("# Next"), {}).id));
    const QString asked = "/api/notes/" + slow.id + "/shares";
    QTRY_VERIFY_WITH_TIMEOUT(_collab.answered().contains(asked), 10000);
    // The answer is in: the join would go on from here at once.
    TestWait::run(1000);
    QVERIFY(!core()->collabActive());
    QVERIFY(!_collab.accepted().contains(slow.id));
  }

  // A note's own HTML cannot run script in the page that holds the token.
  void scriptInANoteCannotReadTheToken() {
    const Note note = noteWithEditLink(QStringLiteral(
        "# Trap\n\n<script>window.stolen = document.documentElement.outerHTML</script>\n\n"
        "<img src=\"x\" onerror=\"window.stolen = 'onerror ran'\">\n\ntext"));
    QVERIFY(_app.app->openNote(note.id));
    QTRY_VERIFY_WITH_TIMEOUT(core()->collabActive(), 15000);
    QCOMPARE(_app.app->eval("typeof window.stolen").toString(), QStringLiteral("undefined"));
    QVERIFY(!_app.app->eval("document.documentElement.outerHTML").toString().contains(kToken));
    // Nothing the page's globals hold carries it either.
    const QString globals = _app.app->eval(
        "Object.keys(window).map((k) => { try { return String(window[k]); } catch { return ''; } }).join('\\n')")
                                .toString();
    QVERIFY(!globals.contains(kToken));
    QVERIFY(_app.app->openNote(store().upsertNoteLocal(QStringLiteral("# Elsewhere"), {}).id));
  }
};

CORVEL_APP_TEST_MAIN(TestLiveCollaboration)
#include "tst_live_collaboration.moc"
