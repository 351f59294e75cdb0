// The server-wide switch for sharing and live collaboration, without a widget.
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include "app/state/sharing_switch_controller.h"
#include "state/delayed_route.h"
#include "support/api_test_env.h"

// Covers a switch whose value is unknown until load() has been answered and which afterwards holds
// what the server last accepted. A change goes out as a PUT; busy() is true until it is answered,
// and a refusal raises setFailed and leaves the value as it was. The last test lets a load and a
// change overlap to fix which of them wins.
class TestSharingSwitchController : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;

 private slots:
  void init() { env = std::make_unique<ApiTestEnv>(); }
  void cleanup() { env.reset(); }

  // A failed load settles on off instead of staying unknown, so value() is empty only before the
  // first answer.
  void theValueIsAskedOnce_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("value");
    QTest::newRow("on") << QByteArray(R"({"enabled":true})") << 200 << true;
    QTest::newRow("off") << QByteArray(R"({"enabled":false})") << 200 << false;
    QTest::newRow("failed") << QByteArray(R"({"error":"x"})") << 500 << false;
  }
  void theValueIsAskedOnce() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(bool, value);
    env->server.routeJson("GET", QStringLiteral("/api/settings/sharing"), answer, status);
    SharingSwitchController sharing(&env->client);
    QVERIFY(!sharing.value().has_value());
    sharing.load();
    QTRY_VERIFY(sharing.value().has_value());
    QCOMPARE(*sharing.value(), value);
  }

  void withoutAServerItIsOff() {
    UnconfiguredClientEnv bare;
    SharingSwitchController sharing(&bare.client);
    sharing.load();
    // Compared without waiting: with no server to ask, load() has to settle the value before it
    // returns.
    QCOMPARE(sharing.value(), std::optional<bool>(false));
  }

  void aChangeIsKeptOnlyWhenTheServerTookIt() {
    env->server.routeJson("GET", QStringLiteral("/api/settings/sharing"), R"({"enabled":false})");
    // The first PUT is accepted and those after it get a 500, so one route serves both halves.
    int puts = 0;
    env->server.route("PUT", QStringLiteral("/api/settings/sharing"), [&](const TestHttpServer::Request&) {
      return ++puts == 1 ? TestHttpServer::Response::json(QByteArray("{}"))
                         : TestHttpServer::Response::json(QByteArray(R"({"error":"x"})"), 500);
    });
    SharingSwitchController sharing(&env->client);
    QSignalSpy failed(&sharing, &SharingSwitchController::setFailed);
    sharing.load();
    QTRY_VERIFY(sharing.value().has_value());
    sharing.set(true);
    QVERIFY(sharing.busy());
    QTRY_VERIFY(!sharing.busy());
    QCOMPARE(sharing.value(), std::optional<bool>(true));
    // The body is compared whole, so an extra field would fail here too.
    QCOMPARE(env->server.requestsTo("PUT", QStringLiteral("/api/settings/sharing")).first().json().toObject(),
             (QJsonObject{{"enabled", true}}));
    // The server refuses this one, so the value stays true from the accepted change and setFailed
    // is raised once.
    sharing.set(false);
    QTRY_VERIFY(!sharing.busy());
    QCOMPARE(failed.size(), 1);
    QCOMPARE(sharing.value(), std::optional<bool>(true));
  }

  // A change made while the first ask is out is the newer word.
  void aChangeOutrunsALateLoad() {
    // The GET's false is held back for 150 ms, so the PUT is answered first.
    routeJsonAfter(env->server, "GET", QStringLiteral("/api/settings/sharing"), R"({"enabled":false})", 200, 150);
    env->server.routeJson("PUT", QStringLiteral("/api/settings/sharing"), "{}");
    SharingSwitchController sharing(&env->client);
    sharing.load();
    sharing.set(true);
    QTRY_COMPARE(sharing.value(), std::optional<bool>(true));
    QTRY_COMPARE(env->server.requestsTo("GET", QStringLiteral("/api/settings/sharing")).size(), 1);
    // At 250 ms the delayed answer has long arrived. A load that overwrote the newer value would
    // show false here.
    TestWait::run(250);
    QCOMPARE(sharing.value(), std::optional<bool>(true));
  }
};

QTEST_GUILESS_MAIN(TestSharingSwitchController)
#include "tst_sharing_switch_controller.moc"
