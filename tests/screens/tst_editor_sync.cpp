// test-options: WEBENGINE TIMEOUT 300
// The road of one edit and of a remote change, through the editor pane, the real sync
// engine and the test server: typed text is stored, pushed, and a newer server copy is
// pulled into the open editor.
#include <QJsonArray>
#include <QWebEngineView>

#include "app/api/sync_engine.h"
#include "app/api/sync_service.h"
#include "app/data/local_store.h"
#include "app/screens/editor/editor_pane.h"
#include "app/state/workspace_controller.h"
#include "support/api_test_env.h"
#include "support/editor_page_harness.h"
#include "support/feed_server.h"
#include "support/store_fixture.h"
#include "support/test_wait.h"

class TestEditorSync : public QObject {
  Q_OBJECT

 private slots:
  void editIsPushedAndRemoteChangeIsPulledIn() {
    StoreFixture fx;
    ApiTestEnv api;
    FeedServer feed{&api.server};
    SyncService service{&api.client};
    SyncEngine engine{&api.client, fx.store, &service};
    WorkspaceController workspace;
    const Note note = fx.store->upsertNoteLocal("# Trip", {});
    fx.store->markNotesClean(fx.store->dirtyNotePayloads());

    EditorPane pane(&api.client, fx.store, &engine, &workspace, false, nullptr);
    QDateTime clock = QDateTime::currentDateTime();
    pane.core()->setClock([&] { return clock; });
    pane.resize(900, 700);
    pane.show();
    QTRY_VERIFY_WITH_TIMEOUT(pane.core()->loadedKey().has_value(), 30000);
    workspace.selectNote(note.id);
    QTRY_VERIFY_WITH_TIMEOUT(pane.core()->loadedKey() == std::optional<QString>("note:" + note.id), 10000);

    // The page is made after the window's first frame, so the window did not hand it the
    // keyboard focus when it was shown.
    pane.webView()->setFocus();
    QTRY_VERIFY(pane.webView()->focusProxy()->hasFocus());
    evalIn(pane.core()->bridge()->page(), EditorPageBridge::encodeCall("focusTitle", {}));
    QTest::keyClicks(pane.webView()->focusProxy(), " plan");
    // Saved after the pause, then pushed by the engine's run.
    QTRY_VERIFY_WITH_TIMEOUT(!feed.pushes.isEmpty(), 10000);
    const QJsonArray pushed = feed.pushes.last().value("notes").toArray();
    QCOMPARE(pushed.size(), 1);
    QCOMPARE(pushed.at(0).toObject().value("body").toString(), QString("# Trip plan"));
    QTRY_VERIFY(fx.store->dirtyNotePayloads().empty());

    // Another device changes the note; the announced change is pulled into the editor.
    // The run that pushed may still be pulling, and a run asked for meanwhile is dropped.
    QTRY_VERIFY_WITH_TIMEOUT(!engine.isBusy(), 10000);
    clock = clock.addSecs(5);
    feed.putNote(
        note.id,
        QStringLiteral(
            R"({"id":"%1","title":"Trip plan","body":"# Trip plan\n\nbook the train","tags":["travel"],"created_at":"2030-01-01T00:00:00.000Z","updated_at":"2030-01-02T00:00:00.000Z"})")
            .arg(note.id)
            .toUtf8());
    engine.syncNow();
    QTRY_COMPARE_WITH_TIMEOUT(
        jsonObjectOf(evalIn(pane.core()->bridge()->page(), EditorPageBridge::encodeCall("getDocPair", {})))
            .value("md")
            .toString(),
        QString("# Trip plan\n\nbook the train"), 10000);
    QCOMPARE(pane.core()->tags(), QStringList{"travel"});
    QCOMPARE(pane.tagPillCount(), 1);
  }
};

CORVEL_WEBENGINE_TEST_MAIN(TestEditorSync)
#include "tst_editor_sync.moc"
