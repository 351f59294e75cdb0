// The hosting section's conversation: the connection, its library, its test and the sync.
#include <QSignalSpy>
#include <QtTest>

#include "app/services/libraries.h"
#include "app/state/hosting_connection_controller.h"
#include "support/sync_test_env.h"

using Fit = HostingConnectionController::Fit;
using Outcome = ConnectionTest::Outcome;

// The tests share the static Libraries registry, which init points at the new environment's
// preferences and secrets before each test. That is why a test can start with no libraries
// recorded.
class TestHostingConnectionController : public QObject {
  Q_OBJECT

  std::unique_ptr<SyncTestEnv> env;
  std::unique_ptr<HostingConnectionController> hosting;
  QStringList notices;

  ApiTestEnv& api() { return env->api; }
  // Replaces the current controller, so a test can call it again with a null engine. Notices from
  // both end up in the same list; clear it in between if only the new ones matter.
  void makeController(SyncEngine* engine) {
    hosting = std::make_unique<HostingConnectionController>(&api().client, engine);
    connect(hosting.get(), &HostingConnectionController::notice, this, [this](const QString& text) { notices << text; });
  }

 private slots:
  // Sends standard paths to Qt's test locations, so that files the code under test puts there stay
  // apart from the user's own.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void init() {
    // The environment comes first, because the registry and the controller are both given pointers
    // into it.
    env = std::make_unique<SyncTestEnv>();
    Libraries::configure(&api().prefs, &api().secrets);
    notices.clear();
    makeController(&env->engine);
  }
  void cleanup() {
    // The controller goes before the environment, since it was given pointers to that
    // environment's client and engine.
    hosting.reset();
    env.reset();
  }

  void theSavedConnectionIsRead() {
    QVERIFY(hosting->configured());
    QCOMPARE(hosting->baseUrl(), api().server.baseUrl());
    QCOMPARE(hosting->token(), QStringLiteral("tok-1"));
    HostingConnectionController none(nullptr, nullptr);
    QVERIFY(!none.configured());
    QCOMPARE(none.baseUrl(), QString());
    QVERIFY(!none.hasEngine());
    QVERIFY(!none.syncing());
  }

  void aConnectionFitsALibraryOrNot() {
    // No libraries yet: the reload seeds them from the connection.
    QCOMPARE(HostingConnectionController::fitOf(QStringLiteral("https://a.example.com"), QStringLiteral("t")), Fit::unrecorded);
    QCOMPARE(HostingConnectionController::currentLibraryLabel(), QStringLiteral("the open library"));
    QVERIFY(finish(Libraries::upsert(QStringLiteral("https://a.example.com"), QStringLiteral("t"), QStringLiteral("Home"))));
    QCOMPARE(HostingConnectionController::currentLibraryLabel(), QStringLiteral("Home"));
    const QList<std::tuple<QString, QString, Fit>> cases{
        {"https://a.example.com", "t2", Fit::known},
        {"a.example.com", "t2", Fit::known},
        {"https://b.example.com", "t2", Fit::unknown},
        {"https://b.example.com", "", Fit::unrecorded},
        {"", "t2", Fit::unrecorded},
    };
    for (const auto& [host, token, fit] : cases)
      QVERIFY2(HostingConnectionController::fitOf(host, token) == fit, qPrintable(host + u'|' + token));
  }

  void aWriteStoresTheConnectionAndItsLibrary() {
    QSignalSpy saved(hosting.get(), &HostingConnectionController::connectionSaved);
    // With false as the last argument the connection is stored but no library is recorded, so the
    // registry stays empty. The write further down passes true, which records the library and
    // makes it the current one.
    QVERIFY(finish(hosting->write(QStringLiteral("https://b.example.com"), QStringLiteral("tb"), false)));
    QCOMPARE(saved.size(), 1);
    QCOMPARE(hosting->baseUrl(), QStringLiteral("https://b.example.com"));
    QCOMPARE(hosting->token(), QStringLiteral("tb"));
    QVERIFY(Libraries::all(Libraries::registryStore()).isEmpty());
    QVERIFY(finish(hosting->write(QStringLiteral("https://c.example.com"), QStringLiteral("tc"), true)));
    QCOMPARE(saved.size(), 2);
    QCOMPARE(Libraries::currentId(Libraries::registryStore()), std::optional<QString>("c.example.com"));
    // Without a client nothing is stored, and the write is done at once.
    HostingConnectionController none(nullptr, nullptr);
    QVERIFY(none.write(QStringLiteral("https://d.example.com"), QStringLiteral("td"), true).isFinished());
    // The write through the controller without a client left the stored connection alone: it is
    // still the one from the second write.
    QCOMPARE(hosting->baseUrl(), QStringLiteral("https://c.example.com"));
  }

  // The outcome column is an int because the enum is cast for the table; the test casts the result
  // the same way before comparing. The message column holds a part of the text, as it is matched
  // with contains.
  void aTestSaysHowItEnded_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    QTest::newRow("ok") << 200 << QByteArray("[]") << int(Outcome::ok) << "Connected — looking good.";
    QTest::newRow("refused") << 401 << QByteArray("{}") << int(Outcome::unauthorized) << "Unauthorized — check your token.";
    QTest::newRow("server error") << 500 << QByteArray(R"({"error":"db locked"})") << int(Outcome::error) << "db locked";
  }
  void aTestSaysHowItEnded() {
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    api().server.routeJson("GET", QStringLiteral("/api/notes"), answer, status);
    QFuture<ConnectionTest> test = hosting->test();
    QVERIFY(finish(test));
    QCOMPARE(int(test.result().outcome), outcome);
    QVERIFY2(test.result().message.contains(message), qPrintable(test.result().message));
    // The connection is tested by asking for the list of notes with a limit of 1, so a large
    // library is not fetched just to learn whether the token works.
    QCOMPARE(api().server.requestsTo("GET", QStringLiteral("/api/notes")).first().query.queryItemValue("limit"),
             QStringLiteral("1"));
  }

  void aTestWithNoServerCannotConnect() {
    HostingConnectionController none(nullptr, nullptr);
    QFuture<ConnectionTest> test = none.test();
    QVERIFY(finish(test));
    // A missing client is told as an ordinary error result, not as a cancelled future, so a caller
    // can read result() without a special case.
    QCOMPARE(test.result().outcome, Outcome::error);
    QCOMPARE(test.result().message, QStringLiteral("Could not connect."));
  }

  void aSyncRunSaysHowItEnded() {
    QSignalSpy changed(hosting.get(), &HostingConnectionController::syncChanged);
    hosting->syncNow();
    // The notice is what marks the end of the run: once it is there, syncing() is false and the
    // time of the last sync is set.
    QTRY_COMPARE(notices, QStringList{"Synced."});
    QVERIFY(!changed.isEmpty());
    QVERIFY(!hosting->syncing());
    QVERIFY(hosting->lastSyncedAt());
    // A note changed only here gives the next run something to push. Without it the 401 set for
    // pushes would not come into play and the run could end as synced.
    env->store().upsertNoteLocal("dirty", {});
    env->feed.pushStatus = 401;
    hosting->syncNow();
    QTRY_COMPARE(notices.size(), 2);
    QCOMPARE(notices.last(), QStringLiteral("Unauthorized — check your token."));
  }

  void aRebuildSaysHowItEnded() {
    hosting->rebuild();
    QTRY_COMPARE(notices, (QStringList{"Rebuilding from server…", "Rebuilt from server."}));
    // The last read asked for changes since 0, which is what sets a rebuild apart from an ordinary
    // run.
    QCOMPARE(env->feed.sinceAsked.last(), 0);
    // One failing request, the tag tree, is enough for the whole rebuild to be told as failed.
    env->feed.failWith.insert("/api/tags/tree", 500);
    notices.clear();
    hosting->rebuild();
    QTRY_COMPARE(notices, (QStringList{"Rebuilding from server…", "Could not rebuild — check your connection."}));
    makeController(nullptr);
    notices.clear();
    hosting->rebuild();
    // No wait here: without an engine both notices are emitted before rebuild returns. The opening
    // notice still comes first, so the order is the same as for a rebuild that fails later.
    QCOMPARE(notices, (QStringList{"Rebuilding from server…", "Could not rebuild — check your connection."}));
  }

  // A rebuild asked for while a run is under way waits for it, then runs from 0.
  void aRebuildWaitsForTheRunUnderWay() {
    // The feed needs at least one change, so that the position kept after the first run differs
    // from 0. Otherwise an ordinary read and a rebuild's read would look alike in sinceAsked.
    env->feed.putNote(QStringLiteral("s1"),
                      R"({"id":"s1","body":"One","tags":[],"created_at":"2030-01-01T00:00:00Z","updated_at":"2030-01-01T00:00:00Z"})");
    QVERIFY(finish(env->engine.syncNow()));
    // Past the first change, an ordinary run reads on from there.
    env->feed.sinceAsked.clear();
    QFuture<void> run = env->engine.syncNow();
    // Makes sure the run really is under way when the rebuild is asked for; a finished run would
    // leave nothing to wait for.
    QVERIFY(env->engine.isBusy());
    hosting->rebuild();
    // Two notices belong to the rebuild: the opening one and its ending. The run started on the
    // engine directly adds none of its own.
    QTRY_COMPARE(notices.size(), 2);
    QCOMPARE(notices.last(), QStringLiteral("Rebuilt from server."));
    QVERIFY(run.isFinished());
    // The ordinary run's read, then the rebuild's from the start.
    QCOMPARE(env->feed.sinceAsked.first(), qint64(1));
    // indexOf gives -1 if 0 was never asked for and 0 if it was asked for first, so only a later
    // place passes. With reads of 1 and then 0 the index is 1.
    QVERIFY(env->feed.sinceAsked.indexOf(0) > 0);
  }
};

QTEST_GUILESS_MAIN(TestHostingConnectionController)
#include "tst_hosting_connection_controller.moc"
