// Claiming a library the cloud service prepared, against the test server standing in for
// the service and the library's server.
#include <QSignalSpy>
#include <QtTest>

#include "app/state/cloud_claim_controller.h"
#include "cloud_service_env.h"
#include "delayed_route.h"

using Request = TestHttpServer::Request;

// Each test routes an answer for the claim, makes a controller, calls claim() and waits for a
// signal or for the callback count. What was saved is then read from the client and the library
// list, not from the controller.
class TestCloudClaimController : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;
  // Counts runs of the callback given to the controller. One test object serves all the tests, so
  // init() has to set it back to 0.
  int configChanged = 0;

  // The callback captures the test object and not the controller, so it can still run once the
  // controller is gone, as the late claim below needs.
  std::unique_ptr<CloudClaimController> controller() {
    return std::make_unique<CloudClaimController>(&env->client, [this] { ++configChanged; });
  }

 private slots:
  void init() {
    env = std::make_unique<ApiTestEnv>();
    useTestServerAsCloud(*env);
    configChanged = 0;
  }
  void cleanup() { env.reset(); }

  void aClaimSavesAndRecordsTheLibrary() {
    const QString host = QStringLiteral("https://kel.corvel.test");
    // The values in the answer are padded with spaces, while the checks below expect "tok-claim"
    // and "kel": the controller trims what it receives before saving it.
    env->server.routeJson(
        "POST", QStringLiteral("/_corvel/handoff/claim"),
        QByteArray("{\"url\":\" ") + host.toUtf8() + "\",\"token\":\" tok-claim \",\"address\":\" kel \"}");
    auto claiming = controller();
    QCOMPARE(claiming->cloudDomain(), QStringLiteral("corvel.test"));
    QSignalSpy claimed(claiming.get(), &CloudClaimController::claimed);
    QSignalSpy failed(claiming.get(), &CloudClaimController::failed);
    claiming->claim(QStringLiteral(" Kel.Corvel.Test "), QStringLiteral("123456"), QStringLiteral("a@b.c"));
    QTRY_COMPARE(claimed.size(), 1);
    QVERIFY(failed.isEmpty());
    // " Kel.Corvel.Test " is trimmed, lowered and cut at the cloud domain, leaving the account
    // "kel". The body is compared as bytes, so the order of its keys counts too.
    QCOMPARE(env->server.requestsTo("POST", QStringLiteral("/_corvel/handoff/claim")).first().body,
             QByteArray(R"({"email":"a@b.c","code":"123456","account":"kel"})"));
    QVERIFY(connectedTo(*env, host, QStringLiteral("tok-claim")));
    QCOMPARE(Libraries::current(env->prefs)->label(), QStringLiteral("kel"));
    QCOMPARE(configChanged, 1);
  }

  void aClaimAnsweredAfterTheControllerWentIsSavedAllTheSame() {
    const QString host = QStringLiteral("https://late.corvel.test");
    routeJsonAfter(env->server, "POST", QStringLiteral("/_corvel/handoff/claim"),
                   QByteArray("{\"url\":\"") + host.toUtf8() + "\",\"token\":\"tok-late\"}", 200, 150);
    auto claiming = controller();
    claiming->claim(QString(), QStringLiteral("1"), QStringLiteral("a@b.c"));
    // Destroys the controller while the request is still waiting for its delayed answer. No signal
    // can report the end now, so the test waits for the callback, then checks that the connection
    // was saved.
    claiming.reset();
    QTRY_COMPARE(configChanged, 1);
    QVERIFY(connectedTo(*env, host, QStringLiteral("tok-late")));
  }

  void aFailedClaimSavesNothingAndSaysWhy_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    const QString noConnection =
        "Claim succeeded but the server did not return a connection. Try Pair with the link "
        "we sent, or ask us to start handoff again.";
    // This row and the next two are answered with 200 but hold no usable connection: a missing
    // token, a token that is blank once trimmed, and a URL that is not a web address.
    QTest::newRow("no token") << 200 << QByteArray("{\"url\":\"https://x.example\"}") << noConnection;
    QTest::newRow("blank token") << 200 << QByteArray("{\"url\":\"https://x.example\",\"token\":\"  \"}")
                                 << noConnection;
    QTest::newRow("no web address") << 200 << QByteArray("{\"url\":\"javascript:alert(1)\",\"token\":\"t\"}")
                                    << noConnection;
    // A number where text belongs counts as an unreadable answer and gets the general message, not
    // the one about a missing connection.
    QTest::newRow("address no text") << 200 << QByteArray("{\"url\":5,\"token\":\"t\"}")
                                     << "Could not claim. Check the code and try again.";
    QTest::newRow("refused") << 403 << QByteArray("{}") << "That claim did not work. Check the code.";
    // When the answer carries an error text, that text is shown in place of the controller's own
    // wording.
    QTest::newRow("server's word") << 503 << QByteArray("{\"error\":\"Down for maintenance.\"}")
                                   << "Down for maintenance.";
  }
  void aFailedClaimSavesNothingAndSaysWhy() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    env->server.routeJson("POST", QStringLiteral("/_corvel/handoff/claim"), body, status);
    auto claiming = controller();
    QSignalSpy claimed(claiming.get(), &CloudClaimController::claimed);
    QSignalSpy failed(claiming.get(), &CloudClaimController::failed);
    claiming->claim(QString(), QStringLiteral("1"), QStringLiteral("a@b.c"));
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), message);
    QVERIFY(claimed.isEmpty());
    // A failed claim must leave all three untouched: the client's connection, the library list and
    // the callback count.
    QVERIFY(!env->client.isConfigured());
    QVERIFY(Libraries::all(env->prefs).isEmpty());
    QCOMPARE(configChanged, 0);
  }
};

QTEST_GUILESS_MAIN(TestCloudClaimController)
#include "tst_cloud_claim_controller.moc"
