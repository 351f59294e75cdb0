// Reserving a permanent host for a server of one's own and reading the install script's
// checksum, against the test server standing in for the cloud service.
#include <QCryptographicHash>
#include <QSignalSpy>
#include <QtTest>

#include "app/api/cloud_settings.h"
#include "app/state/self_host_controller.h"
#include "support/api_test_env.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

// Follows one reserve() call through its two steps: a POST to /register that yields the account,
// host and token, and then a GET of /install.sh whose bytes are hashed. Results come back as
// signals, reserved after the first step and checksumRead after the second, or failed with a
// message for the user. The second step depends on a complete reservation, so one test leaves
// fields out to see that the script is not asked for.
class TestSelfHostController : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;

 private slots:
  void init() {
    env = std::make_unique<ApiTestEnv>();
    // The cloud service has a base address of its own in the preferences, apart from the library's
    // server. Pointing it at the test server is what brings /register and /install.sh to the
    // routes below.
    env->prefs.setString(CloudSettings::baseUrlKey(), env->server.baseUrl());
  }
  void cleanup() { env.reset(); }

  void aReservationBringsTheScriptChecksum() {
    env->server.routeJson("POST", QStringLiteral("/register"),
                          R"({"account":"acc-1","host":"acc-1.corvel.test","token":"srv-tok"})");
    // The final newline is part of the script, and the checksum covers the exact bytes. A hash of
    // "echo hi" without it would differ.
    env->server.route("GET", QStringLiteral("/install.sh"),
                      [](const Request&) { return Response::text("echo hi\n", 200); });
    SelfHostController setup(&env->client);
    QCOMPARE(setup.installScriptUrl(), env->server.baseUrl() + QStringLiteral("/install.sh"));
    QSignalSpy reserved(&setup, &SelfHostController::reserved);
    QSignalSpy checksum(&setup, &SelfHostController::checksumRead);
    setup.reserve();
    // Waiting for the checksum is enough for both signals, since the script is read only after the
    // reservation has come in.
    QTRY_COMPARE(checksum.size(), 1);
    QCOMPARE(reserved.size(), 1);
    const auto reservation = reserved.first().first().value<SelfHostReservation>();
    // The outer parentheses keep the macro from taking the commas inside the braces as separate
    // arguments.
    QCOMPARE(reservation, (SelfHostReservation{QStringLiteral("acc-1"), QStringLiteral("acc-1.corvel.test"),
                                               QStringLiteral("srv-tok")}));
    QCOMPARE(checksum.first().first().toString(),
             QString::fromLatin1(QCryptographicHash::hash("echo hi\n", QCryptographicHash::Sha256).toHex()));
    // Nothing of the library's token goes to the cloud service.
    QVERIFY(!env->server.requestsTo("POST", QStringLiteral("/register"))
                 .first()
                 .headers.contains("authorization"));
  }

  void anIncompleteReservationReadsNoScript() {
    // Account and token are missing, yet the answer still arrives through reserved, with
    // complete() false. A field that is absent is tolerated this way; one of the wrong type is a
    // failure, as the row "host no text" shows.
    env->server.routeJson("POST", QStringLiteral("/register"), R"({"host":"h"})");
    SelfHostController setup(&env->client);
    QSignalSpy reserved(&setup, &SelfHostController::reserved);
    setup.reserve();
    QTRY_COMPARE(reserved.size(), 1);
    const auto reservation = reserved.first().first().value<SelfHostReservation>();
    QVERIFY(!reservation.complete());
    QCOMPARE(reservation.host, std::optional<QString>(QStringLiteral("h")));
    QVERIFY(env->server.requestsTo("GET", QStringLiteral("/install.sh")).isEmpty());
  }

  // The status is judged before the body: 429 has its own advice and 503 the general text. With a
  // 200, a body that is not JSON or has a number for the host is reported as a network error.
  void aFailedReservationSaysWhy_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("too many") << 429 << QByteArray("{}")
                              << "Too many sign-ups from your network right now. Try again in a bit.";
    QTest::newRow("refused") << 503 << QByteArray("{}") << "Could not reserve a host. Please try again.";
    QTest::newRow("no JSON") << 200 << QByteArray("<html>") << "Network error, please try again.";
    QTest::newRow("host no text") << 200 << QByteArray(R"({"account":"a","host":5,"token":"t"})")
                                  << "Network error, please try again.";
  }
  void aFailedReservationSaysWhy() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    env->server.routeJson("POST", QStringLiteral("/register"), body, status);
    SelfHostController setup(&env->client);
    QSignalSpy reserved(&setup, &SelfHostController::reserved);
    QSignalSpy failed(&setup, &SelfHostController::failed);
    setup.reserve();
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), message);
    // A failure replaces the reservation: the two signals do not both come for one request.
    QVERIFY(reserved.isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestSelfHostController)
#include "tst_self_host_controller.moc"
