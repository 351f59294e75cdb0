// What the settings show of the connected server, without a widget: its version, the
// inbox e-mail address and how it is hosted.
#include <QSignalSpy>
#include <QtTest>

#include "app/state/server_info_controller.h"
#include "support/api_test_env.h"

// Checks how the controller turns small JSON answers into the values the settings show, and above
// all how it treats missing, blank and mistyped fields. The loads announce their end with changed,
// on failure too, so the tests wait for that signal before they read a value. Generating a new
// inbox address reports through notice instead and guards itself with a flag while the request is
// out. A client without a server is tried last, where two of the loads must stay silent.
class TestServerInfoController : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;

 private slots:
  void init() { env = std::make_unique<ApiTestEnv>(); }
  void cleanup() { env.reset(); }

  // Version and hosting both come from /version, so one answer feeds three values. A managed field
  // that is present but not a boolean reads as false, while an absent one stays unknown; a version
  // that is a number reads as empty.
  void theVersionAndHostingAreRead_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("managed");  // "-" for not known
    QTest::addColumn<QString>("account");
    QTest::newRow("cloud") << QByteArray(R"({"version":"2.1","managed":true,"account":" ada@example.com "})") << 200
                           << "2.1" << "true" << "ada@example.com";
    QTest::newRow("self-hosted") << QByteArray(R"({"version":"2.0","managed":false})") << 200 << "2.0" << "false" << "";
    QTest::newRow("managed not a boolean") << QByteArray(R"({"managed":"yes","version":3})") << 200 << "" << "false"
                                           << "";
    QTest::newRow("silent") << QByteArray("{}") << 200 << "" << "-" << "";
    QTest::newRow("failed") << QByteArray(R"({"error":"x"})") << 500 << "" << "-" << "";
  }
  void theVersionAndHostingAreRead() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, version);
    QFETCH(QString, managed);
    QFETCH(QString, account);
    env->server.routeJson("GET", QStringLiteral("/version"), answer, status);
    ServerInfoController info(&env->client);
    QSignalSpy changed(&info, &ServerInfoController::changed);
    info.loadDaemonVersion();
    info.loadHostingInfo();
    // Each load raises changed once, whatever the outcome. Waiting for two therefore works in the
    // failed row as well, where no value changes.
    QTRY_COMPARE(changed.size(), 2);
    QCOMPARE(info.daemonVersion(), version);
    // The optional has three states and the column is text, so unset becomes "-" and false remains
    // a distinct result.
    QCOMPARE(info.managed() ? QString(*info.managed() ? "true" : "false") : QStringLiteral("-"), managed);
    QCOMPARE(info.account(), account);
  }

  void theInboxAddressIsRead_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("hasInbox");
    QTest::addColumn<QString>("address");
    QTest::newRow("an address") << QByteArray(R"({"address":" in-7@mail.example "})") << 200 << true
                                << "in-7@mail.example";
    QTest::newRow("none named") << QByteArray("{}") << 200 << false << "";
    QTest::newRow("blank") << QByteArray(R"({"address":"  "})") << 200 << false << "";
    // The address shown before stays; there is no inbox.
    QTest::newRow("not a text") << QByteArray(R"({"address":5})") << 200 << false << "old@mail.example";
    QTest::newRow("failed") << QByteArray(R"({"error":"x"})") << 500 << false << "old@mail.example";
  }
  void theInboxAddressIsRead() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(bool, hasInbox);
    QFETCH(QString, address);
    env->server.routeJson("GET", QStringLiteral("/api/email-address"), answer, status);
    ServerInfoController info(&env->client);
    // With an address already there, a cleared value and a kept one can be told apart afterwards.
    // The spy is made after this line, so it counts the load alone.
    info.setInboxAddress(QStringLiteral("old@mail.example"));
    QVERIFY(info.hasInbox());
    QSignalSpy changed(&info, &ServerInfoController::changed);
    info.loadEmail();
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(info.hasInbox(), hasInbox);
    QCOMPARE(info.inboxAddress(), address);
  }

  // Notice and address are decided separately. Any JSON object counts as success for the notice,
  // even with a null address, and the old address then stays; an array is treated like a failed
  // request.
  void aNewInboxAddressReplacesTheOld_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("notice");
    const QString generated = QStringLiteral("New inbox address generated.");
    QTest::newRow("new") << QByteArray(R"({"address":" in-8@mail.example "})") << 200 << "in-8@mail.example"
                         << generated;
    QTest::newRow("none named") << QByteArray(R"({"address":null})") << 200 << "old@mail.example" << generated;
    QTest::newRow("failed") << QByteArray(R"({"error":"x"})") << 500 << "old@mail.example"
                            << "Could not regenerate the address.";
    QTest::newRow("not an object") << QByteArray("[]") << 200 << "old@mail.example"
                                   << "Could not regenerate the address.";
  }
  void aNewInboxAddressReplacesTheOld() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, address);
    QFETCH(QString, notice);
    env->server.routeJson("POST", QStringLiteral("/api/email-address/regenerate"), answer, status);
    ServerInfoController info(&env->client);
    info.setInboxAddress(QStringLiteral("old@mail.example"));
    QSignalSpy notices(&info, &ServerInfoController::notice);
    info.regenerateInbox();
    // The flag is up as soon as the call returns, before any answer, and that is what lets the
    // next call be dropped.
    QVERIFY(info.regeneratingInbox());
    info.regenerateInbox();  // one at a time
    QTRY_VERIFY(!info.regeneratingInbox());
    QCOMPARE(env->server.requestsTo(QStringLiteral("/api/email-address/regenerate")).size(), 1);
    QCOMPARE(info.inboxAddress(), address);
    // One notice for two calls: the dropped one says nothing to the user.
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().first().toString(), notice);
  }

  void withoutAServerTheInboxAndHostingAreNotAsked() {
    UnconfiguredClientEnv bare;
    ServerInfoController info(&bare.client);
    QSignalSpy changed(&info, &ServerInfoController::changed);
    info.loadEmail();
    info.loadHostingInfo();
    // A signal raised late by either load would arrive in this wait.
    TestWait::run(50);
    QCOMPARE(changed.size(), 0);
    // Hosting stays unknown rather than false, so a missing server is not taken for a self-hosted
    // one.
    QVERIFY(!info.managed().has_value());
  }
};

QTEST_GUILESS_MAIN(TestServerInfoController)
#include "tst_server_info_controller.moc"
