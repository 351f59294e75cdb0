// test-options: WEBENGINE TIMEOUT 300 LIBS corvel_app_harness Qt6::WebEngineWidgets
// A first sync as the application assembles it: the real window open on an empty
// library, the server on 127.0.0.1, the pulled notes shown in the note list.
#include <QApplication>
#include <QtTest>

#include "app/api/corvel_client.h"
#include "app/api/sync_engine.h"
#include "app/data/local_store.h"
#include "app/screens/list/note_list_pane.h"
#include "app/screens/shell/home.h"
#include "app/state/note_list_core.h"
#include "app/state/workspace_controller.h"
#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"
#include "runner/main_window.h"
#include "support/app_harness.h"
#include "support/feed_server.h"
#include "support/test_http_server.h"
#include "support/test_wait.h"

class TestAppSync : public QObject {
  Q_OBJECT

 private slots:
  // More notes than the list reads again one by one: it reads them on its reader's thread
  // and shows every one, newest first, with the note written meanwhile on the device.
  void firstSyncShowsThePulledNotesInTheList() {
    TestHttpServer server;
    server.listen();
    FeedServer feed(&server);
    feed.pageSize = 500;
    constexpr int kNotes = 2600;
    for (int i = 0; i < kNotes; ++i) {
      const QString id = QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0'));
      const QString at = QStringLiteral("2024-01-01T00:%1:%2.000Z").arg(i / 60 % 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
      feed.putNote(id, QStringLiteral(R"({"id":"%1","title":"Pulled %1","body":"Pulled %1","tags":[],"created_at":"%2","updated_at":"%2"})")
                           .arg(id, at)
                           .toUtf8());
    }
    QTemporaryDir dir;
    KeyValueStore prefs(dir.filePath(QStringLiteral("corvel.conf")));
    prefs.setBool(QStringLiteral("welcomeSeen"), true);
    MemorySecretStore secrets;
    AppHarness::Options options;
    options.prefs = &prefs;
    options.secrets = &secrets;
    AppHarness app(options);
    QVERIFY(app.startToEditor());
    auto* pane = app.window()->findChild<NoteListPane*>(QStringLiteral("noteListPane"));
    QVERIFY(pane);
    const Note mine = app.store()->upsertNoteLocal(QStringLiteral("Mine from the device"), {});
    app.workspace().bumpRevision();
    QTRY_COMPARE(pane->model()->rowCount(), 1);

    auto* client = qApp->findChild<CorvelClient*>();
    QVERIFY(client);
    QFuture<void> saved = client->saveConfig(server.baseUrl(), QStringLiteral("device-token"));
    QTRY_VERIFY(saved.isFinished());
    app.home()->onConfigChanged();
    QTRY_VERIFY_WITH_TIMEOUT(app.home()->engine() && feed.sinceAsked.size() > kNotes / feed.pageSize, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!app.home()->engine()->syncing.value(), 60000);
    QVERIFY(!app.home()->engine()->lastError.value());

    QTRY_COMPARE_WITH_TIMEOUT(pane->model()->rowCount(), kNotes + 1, 30000);
    QTRY_VERIFY(!pane->core()->loading());
    QCOMPARE(pane->model()->noteAt(0).id, mine.id);
    QCOMPARE(pane->model()->noteAt(1).id, QStringLiteral("n2599"));
    QCOMPARE(pane->model()->noteAt(kNotes).id, QStringLiteral("n0000"));
  }
};

CORVEL_APP_TEST_MAIN(TestAppSync)
#include "tst_app_sync.moc"
