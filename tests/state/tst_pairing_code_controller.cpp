// Minting a pairing code as the server has it, and the token it leaves or gives up.
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include "app/state/pairing_code_controller.h"
#include "app/util/app_links.h"
#include "app/util/qr_code.h"
#include "support/api_test_env.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

class TestPairingCodeController : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;

  // The paths of the DELETE requests in the order they arrived, which shows which tokens were
  // revoked.
  QStringList deleted() const {
    QStringList out;
    for (const Request& r : env->server.requests())
      if (r.method == "DELETE") out << r.path;
    return out;
  }

 private slots:
  void init() { env = std::make_unique<ApiTestEnv>(); }
  void cleanup() { env.reset(); }

  void aCodeHoldsTheLinkAndItsQrImage() {
    env->server.routeJson("GET", QStringLiteral("/api/tokens"), "[]");
    // The token has spaces around it, which must be trimmed, and the characters + and &, which
    // must come through the link and the QR image unchanged.
    env->server.routeJson("POST", QStringLiteral("/api/tokens"), R"({"id":"k9","token":" tok-NEW+& "})");
    PairingCodeController pairing(&env->client);
    QSignalSpy ready(&pairing, &PairingCodeController::ready);
    pairing.mint();
    QTRY_COMPARE(ready.size(), 1);
    // The first argument of the first signal, taken out of its QVariant.
    const auto code = ready.first().first().value<PairingCode>();
    QCOMPARE(code.baseUrl, env->server.baseUrl());
    QCOMPARE(code.link, buildPairLink(env->server.baseUrl(), QStringLiteral("tok-NEW+&")));
    // The PNG is decoded again and must give exactly the link, so the image is tested by what a
    // scanner would read.
    QCOMPARE(QrCode::decodeQrImage(QImage::fromData(code.png, "PNG")), std::optional<QString>(code.link));
    const Request made = env->server.requestsTo("POST", QStringLiteral("/api/tokens")).first();
    QCOMPARE(made.body, QByteArray(R"({"label":"Paired device","scope":"write"})"));
    // Marks the code as used. Without it the controller would look for its token when it goes and
    // try to revoke it.
    pairing.keep();
  }

  void aMintThatFailsSaysWhy_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    // Shared by two rows: a server that refuses with 403, and a 200 whose token is a number. A
    // token that is missing or only spaces has the other message.
    const QString cannot = QStringLiteral(
        "This device's token can't create a pairing code. Connect with a full-access token to share access.");
    QTest::newRow("refused") << 403 << QByteArray(R"({"error":"read-only"})") << cannot;
    QTest::newRow("no token") << 200 << QByteArray(R"({"id":"k1"})") << "The daemon did not return a token.";
    QTest::newRow("blank token") << 200 << QByteArray(R"({"token":"  "})") << "The daemon did not return a token.";
    QTest::newRow("token no text") << 200 << QByteArray(R"({"token":5})") << cannot;
  }
  void aMintThatFailsSaysWhy() {
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    // The list before fails: the token is made all the same.
    env->server.routeJson("GET", QStringLiteral("/api/tokens"), R"({"error":"x"})", 500);
    env->server.routeJson("POST", QStringLiteral("/api/tokens"), answer, status);
    PairingCodeController pairing(&env->client);
    QSignalSpy failed(&pairing, &PairingCodeController::failed);
    QSignalSpy ready(&pairing, &PairingCodeController::ready);
    pairing.mint();
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), message);
    QVERIFY(ready.isEmpty());
  }

  void noServerAsksNothing() {
    UnconfiguredClientEnv bare;
    PairingCodeController pairing(&bare.client);
    QSignalSpy failed(&pairing, &PairingCodeController::failed);
    pairing.mint();
    // Compared without waiting: with no server set up, the failure is signalled inside `mint()`
    // itself.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("Connect this device to your daemon first."));
    QVERIFY(env->server.requests().isEmpty());
  }

  void goneBeforeItsListItMakesNoToken() {
    env->server.route("GET", QStringLiteral("/api/tokens"), [](const Request&) {
      Response r = Response::json(QByteArray("[]"));
      // The list is held back for 300 ms, which leaves time to destroy the controller while it
      // waits.
      r.delayMs = 300;
      return r;
    });
    auto pairing = std::make_unique<PairingCodeController>(&env->client);
    pairing->mint();
    // The list request is now on the server and its answer is still held back, so the controller
    // goes between the two steps of minting.
    QTRY_COMPARE(env->server.requests().size(), 1);
    pairing.reset();
    // Longer than the 300 ms delay, so a POST set off by the late list would have arrived before
    // the check.
    TestWait::run(600);
    for (const Request& r : env->server.requests()) QCOMPARE(r.method, QByteArray("GET"));
  }

  void anUnusedTokenIsRevokedWhenTheControllerGoes_data() {
    QTest::addColumn<QByteArray>("created");
    QTest::addColumn<QByteArray>("listedAfter");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("answerDelayMs");
    QTest::addColumn<QStringList>("revoked");
    // Both tokens carry the same label, so the label alone cannot tell which one was just made.
    // Only `k9` is missing from the list read before minting.
    const QByteArray unused = R"([{"id":"old","label":"Paired device"},{"id":"k9","label":"Paired device"}])";
    const QByteArray withId = R"({"id":"k9","token":"t"})";
    QTest::newRow("id in the answer") << withId << unused << false << 0 << QStringList{"/api/tokens/k9"};
    // The answer names no id, so the token is found by comparing lists: `old` was there before,
    // `k9` is new, and `k9` is revoked.
    QTest::newRow("found by the list") << QByteArray(R"({"token":"t"})") << unused << false << 0
                                       << QStringList{"/api/tokens/k9"};
    // A `last_used_at` means that a device has already connected with the token, so it must stay.
    QTest::newRow("used") << withId << QByteArray(R"([{"id":"k9","last_used_at":"2026-01-01T00:00:00Z"}])") << false
                          << 0 << QStringList();
    QTest::newRow("kept") << withId << unused << true << 0 << QStringList();
    // The token is made but its answer comes 300 ms later, when the controller is gone. It must
    // still be revoked.
    QTest::newRow("answered after it went") << withId << unused << false << 300 << QStringList{"/api/tokens/k9"};
  }
  void anUnusedTokenIsRevokedWhenTheControllerGoes() {
    QFETCH(QByteArray, created);
    QFETCH(QByteArray, listedAfter);
    QFETCH(bool, kept);
    QFETCH(int, answerDelayMs);
    QFETCH(QStringList, revoked);
    bool made = false;
    env->server.route("GET", QStringLiteral("/api/tokens"), [&](const Request&) {
      // The list depends on the moment it is asked for: before the POST it holds only `old`,
      // afterwards it is the row's `listedAfter`.
      return Response::json(made ? listedAfter : QByteArray(R"([{"id":"old","label":"Paired device"}])"));
    });
    env->server.route("POST", QStringLiteral("/api/tokens"), [&](const Request&) {
      // Set when the request arrives, before the delay, so the test can tell that the token exists
      // while its answer is still on the way.
      made = true;
      Response r = Response::json(created);
      r.delayMs = answerDelayMs;
      return r;
    });
    env->server.routePrefix("DELETE", QStringLiteral("/api/tokens/"),
                            [](const Request&) { return Response::json(QByteArray("{}")); });
    auto pairing = std::make_unique<PairingCodeController>(&env->client);
    QSignalSpy ready(pairing.get(), &PairingCodeController::ready);
    pairing->mint();
    // With a delayed answer the test waits only for the POST, so that the controller goes before
    // `ready`. Otherwise it waits for the finished code.
    if (answerDelayMs > 0) {
      QTRY_VERIFY(made);
    } else {
      QTRY_COMPARE(ready.size(), 1);
    }
    if (kept) pairing->keep();
    pairing.reset();
    // Listed, made, and (unless kept) listed again.
    QTRY_COMPARE(env->server.requestsTo(QStringLiteral("/api/tokens")).size(), kept ? 2 : 3);
    // The DELETE follows the second list, so it gets time to arrive, and so does one that should
    // not have been sent.
    TestWait::run(200);
    QCOMPARE(deleted(), revoked);
  }
};

// QImage works without a GUI application, so the core one is enough here.
QTEST_GUILESS_MAIN(TestPairingCodeController)
#include "tst_pairing_code_controller.moc"
