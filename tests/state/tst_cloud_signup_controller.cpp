// Signing up for a cloud library, against the test server standing in for the cloud
// service and the library's server.
#include <QSignalSpy>
#include <QtTest>

#include "app/state/cloud_signup_controller.h"
#include "cloud_service_env.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

// Signing up takes two calls, start() and then verify(), unless the service cannot verify, in
// which case start() alone goes through to connected. The tests drive these calls and check both
// the signals and what is left in the client and the library list.
class TestCloudSignupController : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;
  // Holds a pointer to the client inside env, so it is made after env and must be dropped before
  // it.
  std::unique_ptr<CloudSignupController> signup;
  int configChanged = 0;

 private slots:
  void init() {
    env = std::make_unique<ApiTestEnv>();
    useTestServerAsCloud(*env);
    configChanged = 0;
    signup = std::make_unique<CloudSignupController>(&env->client, [this] { ++configChanged; });
  }
  void cleanup() {
    // Goes first: resetting env before it would leave the controller with a dangling client
    // pointer.
    signup.reset();
    env.reset();
  }

  void aHandleCheckGivesTheVerdict_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("reason");
    QTest::newRow("free") << 200 << QByteArray(R"({"available":true})") << true << QString();
    // A 409 that carries a verdict is still an answer: it arrives through handleChecked with the
    // server's reason, not as a failed check.
    QTest::newRow("taken") << 409 << QByteArray(R"({"available":false,"reason":"Taken."})") << false
                           << "Taken.";
    // Values of the wrong type fall back instead of being converted: "yes" is not a JSON boolean,
    // so the handle counts as not available, and the number 5 gives an empty reason.
    QTest::newRow("odd values") << 200 << QByteArray(R"({"available":"yes","reason":5})") << false
                                << QString();
  }
  void aHandleCheckGivesTheVerdict() {
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(bool, available);
    QFETCH(QString, reason);
    env->server.routeJson("GET", QStringLiteral("/signup/check"), answer, status);
    QSignalSpy checked(signup.get(), &CloudSignupController::handleChecked);
    signup->checkHandle(QStringLiteral("kel-1"));
    QTRY_COMPARE(checked.size(), 1);
    // The signal names the handle it judges, so a listener can match an answer to the handle it
    // asked about.
    QCOMPARE(checked.first().at(0).toString(), QStringLiteral("kel-1"));
    QCOMPARE(checked.first().at(1).toBool(), available);
    QCOMPARE(checked.first().at(2).toString(), reason);
    QCOMPARE(
        env->server.requestsTo("GET", QStringLiteral("/signup/check")).first().query.queryItemValue("handle"),
        QStringLiteral("kel-1"));
  }

  // An HTML page with status 502 holds no verdict. It must not pass for "not available", so
  // handleCheckFailed reports the handle and handleChecked stays silent.
  void aCheckWithoutAVerdictFails() {
    env->server.route("GET", QStringLiteral("/signup/check"),
                      [](const Request&) { return Response::text("<html>", 502, "text/html"); });
    QSignalSpy checked(signup.get(), &CloudSignupController::handleChecked);
    QSignalSpy failed(signup.get(), &CloudSignupController::handleCheckFailed);
    signup->checkHandle(QStringLiteral("kel-1"));
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("kel-1"));
    QVERIFY(checked.isEmpty());
  }

  void aVerifiedSignupConnectsAndRecordsTheLibrary() {
    env->server.routeJson("POST", QStringLiteral("/signup/start"), "{}");
    // The library's host is the test server's own address, scheme included, so the connection
    // saved at the end points back at this server.
    const QString host = env->server.baseUrl();
    env->server.route("POST", QStringLiteral("/signup/verify"), [host](const Request&) {
      return Response::json(
          QJsonObject{{"host", host}, {"token", "tok-cloud"}, {"address", "kel-1.corvel.test"}});
    });
    QCOMPARE(signup->cloudDomain(), QStringLiteral("corvel.test"));
    QSignalSpy sent(signup.get(), &CloudSignupController::codeSent);
    QSignalSpy connected(signup.get(), &CloudSignupController::connected);
    signup->start(QStringLiteral("CORVL-1"), QStringLiteral("a@b.c"), QStringLiteral("kel-1"));
    QTRY_COMPARE(sent.size(), 1);
    QCOMPARE(env->server.requestsTo("POST", QStringLiteral("/signup/start")).first().body,
             QByteArray(R"({"code":"CORVL-1","email":"a@b.c","handle":"kel-1"})"));
    // Sending the code connects nothing: until verify() succeeds there is no connected signal and
    // the callback has not run.
    QVERIFY(connected.isEmpty());
    QCOMPARE(configChanged, 0);
    signup->verify(QStringLiteral("a@b.c"), QStringLiteral("123456"));
    QTRY_COMPARE(connected.size(), 1);
    // The answer holds both a host and an address. The address is what the signal carries and what
    // labels the library, while the host becomes the client's base URL.
    QCOMPARE(connected.first().first().toString(), QStringLiteral("kel-1.corvel.test"));
    QVERIFY(connectedTo(*env, host, QStringLiteral("tok-cloud")));
    QCOMPARE(Libraries::current(env->prefs)->label(), QStringLiteral("kel-1.corvel.test"));
    QCOMPARE(configChanged, 1);
  }

  void aServiceThatCannotVerifySignsUpInOneStep() {
    // Told that verification is unavailable, the controller posts the same code, email and handle
    // to /signup by itself. The test never calls verify().
    env->server.routeJson("POST", QStringLiteral("/signup/start"), R"({"unavailable":true})");
    // A bare host is reached over HTTPS and shown as it is.
    env->server.routeJson("POST", QStringLiteral("/signup"),
                          R"({"host":"kel-2.corvel.test","token":"tok-2"})");
    QSignalSpy sent(signup.get(), &CloudSignupController::codeSent);
    QSignalSpy connected(signup.get(), &CloudSignupController::connected);
    signup->start(QStringLiteral("CORVL-1"), QStringLiteral("a@b.c"), QStringLiteral("kel-2"));
    QTRY_COMPARE(connected.size(), 1);
    // This answer has no address, so the host takes its place as the name shown.
    QCOMPARE(connected.first().first().toString(), QStringLiteral("kel-2.corvel.test"));
    // No code was mailed, so codeSent must stay silent; otherwise a screen would ask for a code
    // that never comes.
    QVERIFY(sent.isEmpty());
    QCOMPARE(env->server.requestsTo("POST", QStringLiteral("/signup")).first().body,
             QByteArray(R"({"code":"CORVL-1","email":"a@b.c","handle":"kel-2"})"));
    QCOMPARE(env->client.baseUrl(), QStringLiteral("https://kel-2.corvel.test"));
    QCOMPARE(env->client.token(), QStringLiteral("tok-2"));
    QCOMPARE(configChanged, 1);
  }

  // The path column names the step that fails, and so also which call the test makes.
  void aFailedSignupSavesNothingAndSaysWhy_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("start refused") << "/signup/start" << 400 << QByteArray(R"({"error":"Handle taken."})")
                                   << "Handle taken.";
    // Without an error text in the answer each step has its own wording: this one for start, and
    // the one in the next row for verify.
    QTest::newRow("start failed") << "/signup/start" << 400 << QByteArray("{}")
                                  << "Signup failed. Please try again.";
    QTest::newRow("wrong code") << "/signup/verify" << 400 << QByteArray("{}")
                                << "That code did not work. Please try again.";
    // Status 200 is not enough: a missing token, or in the next row a host that is blank once
    // trimmed, leaves nothing to connect to, and the message says so.
    QTest::newRow("no connection")
        << "/signup/verify" << 200 << QByteArray(R"({"host":"h.corvel.test"})")
        << "Your space is starting up but no connection came back. Try pairing in a moment.";
    QTest::newRow("blank host")
        << "/signup/verify" << 200 << QByteArray(R"({"host":" ","token":"t"})")
        << "Your space is starting up but no connection came back. Try pairing in a moment.";
    // The number 7 is not a text token, so the whole answer counts as unreadable and gets the
    // network message rather than the one about a missing connection.
    QTest::newRow("token no text") << "/signup/verify" << 200 << QByteArray(R"({"host":"h","token":7})")
                                   << "Network error, please try again.";
  }
  void aFailedSignupSavesNothingAndSaysWhy() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    // Only the step under test has a route. The verify rows need no start() before them, because
    // verify() is given the email and code it sends.
    env->server.routeJson("POST", path, answer, status);
    QSignalSpy failed(signup.get(), &CloudSignupController::failed);
    QSignalSpy connected(signup.get(), &CloudSignupController::connected);
    if (path.endsWith(QLatin1String("/start")))
      signup->start(QStringLiteral("c"), QStringLiteral("a@b.c"), QStringLiteral("kel"));
    else
      signup->verify(QStringLiteral("a@b.c"), QStringLiteral("1"));
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), message);
    QVERIFY(connected.isEmpty());
    // Whichever step fails, the client stays unconnected, no library is recorded and the callback
    // does not run.
    QVERIFY(!env->client.isConfigured());
    QVERIFY(Libraries::all(env->prefs).isEmpty());
    QCOMPARE(configChanged, 0);
  }
};

QTEST_GUILESS_MAIN(TestCloudSignupController)
#include "tst_cloud_signup_controller.moc"
