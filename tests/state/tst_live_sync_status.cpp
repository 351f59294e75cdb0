// What the title bar shows of the sync, read from a real engine syncing a real store with
// the test server.
#include <QSignalSpy>
#include <QtTest>

#include "app/state/live_sync_status.h"
#include "support/sync_test_env.h"

// Compares the status object's state with what a sync engine has just done against a test server
// whose push answer is chosen per row. A run is followed through the changed signal, from syncing
// to its final state. The other slot covers null pointers and an engine destroyed while the status
// still lives.
class TestLiveSyncStatus : public QObject {
  Q_OBJECT

 private slots:
  void theStateFollowsTheEngineRuns_data() {
    QTest::addColumn<int>("pushStatus");
    QTest::addColumn<bool>("unauthorized");
    QTest::addColumn<QString>("error");  // "" for none
    QTest::newRow("synced") << 200 << false << "";
    QTest::newRow("token refused") << 401 << true << "Unauthorized — check your token.";
    QTest::newRow("server failed") << 500 << false << "Request failed (500).";
  }
  void theStateFollowsTheEngineRuns() {
    QFETCH(int, pushStatus);
    QFETCH(bool, unauthorized);
    QFETCH(QString, error);
    SyncTestEnv env;
    LiveSyncStatus status(&env.api.client, &env.engine);
    LiveSyncState idle;
    idle.configured = true;
    QCOMPARE(status.state(), idle);
    QList<LiveSyncState> told;
    // Copies the state at each signal, since the syncing state is gone by the time the run has
    // finished.
    connect(&status, &LiveSyncStatus::changed, this, [&] { told << status.state(); });
    // A dirty note gives the run something to push, so that the chosen push status is met.
    env.store().upsertNoteLocal("dirty", {});
    env.feed.pushStatus = pushStatus;
    QVERIFY(finish(env.engine.syncNow()));
    QVERIFY(!told.isEmpty());
    QVERIFY(told.first().syncing);
    LiveSyncState after = idle;
    after.unauthorized = unauthorized;
    // With 200 the error is empty and the state returns to idle; with 500 lastRunFailed is set
    // while unauthorized stays false.
    after.lastRunFailed = !error.isEmpty();
    after.lastError = error;
    QCOMPARE(told.last(), after);
    QCOMPARE(status.state(), after);
  }

  // Without a server, without an engine, or once they have gone, nothing runs.
  void withoutAServerOrAnEngineNothingRuns() {
    UnconfiguredClientEnv bare;
    QCOMPARE(LiveSyncStatus(&bare.client, nullptr).state(), LiveSyncState{});
    QCOMPARE(LiveSyncStatus(nullptr, nullptr).state(), LiveSyncState{});
    auto env = std::make_unique<SyncTestEnv>();
    env->feed.pushStatus = 500;
    env->store().upsertNoteLocal("dirty", {});
    QVERIFY(finish(env->engine.syncNow()));
    // Built after the failed run, so it must read the failure from the engine without having
    // received a signal.
    LiveSyncStatus status(&env->api.client, &env->engine);
    QVERIFY(status.state().lastRunFailed);
    // Destroys the client and engine under the living status, which must then report a default
    // state, no longer failed or configured.
    env.reset();
    QCOMPARE(status.state(), LiveSyncState{});
  }
};

QTEST_GUILESS_MAIN(TestLiveSyncStatus)
#include "tst_live_sync_status.moc"
