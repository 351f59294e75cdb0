// What the editor's screens reach of the server and the library through the pane's
// backend, against the test server and a real library file.
#include <QtTest>

#include "app/state/editor_backend.h"
#include "support/api_test_env.h"
#include "support/store_fixture.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

class TestEditorBackend : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;

 private slots:
  void init() { env = std::make_unique<ApiTestEnv>(); }
  void cleanup() { env.reset(); }

  void anUploadAnswersTheAssetOrTheTextToTell() {
    const QString failed = QStringLiteral("Could not upload the attachment.");
    // Each case pairs a server answer with what the callback should get: an asset and an empty
    // text, or no asset and the text to show. The last case is valid JSON with status 200 but an
    // array, which counts as a failed upload.
    const struct {
      const char* name;
      QByteArray body;
      int status;
      std::optional<Asset> asset;
      QString failure;
    } cases[] = {
        {"uploaded",
         R"({"url":"/attachments/a1.png","filename":"a.png","content_type":"image/png","kind":"image"})", 200,
         Asset{"/attachments/a1.png", "a.png", "image/png", "image"}, QString()},
        {"refused token", R"({"error":"no"})", 401, std::nullopt,
         QStringLiteral("Unauthorized — check your token in Settings.")},
        {"server error", R"({"error":"boom"})", 500, std::nullopt, failed},
        {"no object", R"([1])", 200, std::nullopt, failed},
    };
    // The route's handler holds body and status by reference, so changing them before each upload
    // is enough for one route to serve all the cases. They have to outlive the route's last use.
    QByteArray body;
    int status = 200;
    env->server.route("POST", QStringLiteral("/api/assets"),
                      [&](const Request&) { return Response::json(body, status); });
    EditorBackend backend(&env->client, nullptr, nullptr);
    for (const auto& c : cases) {
      body = c.body;
      status = c.status;
      // Two optionals are nested here: the outer one says whether the callback has run, the inner
      // one whether it brought an asset. That way a failure is not mistaken for an answer still to
      // come.
      std::optional<std::pair<std::optional<Asset>, QString>> answer;
      backend.upload("PNGBYTES", QStringLiteral("image/png"), QStringLiteral("a.png"), QStringLiteral("n1"),
                     [&](std::optional<Asset> asset, QString failure) {
                       answer = {asset, failure};
                     });
      QVERIFY2(TestWait::until([&] { return answer.has_value(); }), c.name);
      QVERIFY2(answer->first == c.asset, c.name);
      QCOMPARE(answer->second, c.failure);
    }
    // Four cases, four requests: neither the 401 nor the 500 makes the backend try again.
    QCOMPARE(env->server.requestsTo("POST", QStringLiteral("/api/assets")).size(), 4);

    EditorBackend without(nullptr, nullptr, nullptr);
    std::optional<QString> failure;
    // With no client the callback runs before upload returns, since failure is compared with no
    // wait. An asset would leave an empty text here and fail the comparison.
    without.upload("x", QStringLiteral("text/plain"), QStringLiteral("x.txt"), QString(),
                   [&](std::optional<Asset> asset, QString text) { failure = asset ? QString() : text; });
    QCOMPARE(failure, std::optional(failed));
  }

  void whatIsOfferedFollowsTheServerAndTheLibrary() {
    UnconfiguredClientEnv unconfigured;
    StoreFixture fx;
    // Three set-ups are compared: a client with an address and a library, a client without an
    // address, and no client at all. The last two both count as no server.
    EditorBackend configured(&env->client, nullptr, fx.store);
    EditorBackend bare(&unconfigured.client, nullptr, nullptr);
    QVERIFY(configured.serverConfigured());
    QVERIFY(!bare.serverConfigured());
    QVERIFY(!EditorBackend(nullptr, nullptr, nullptr).serverConfigured());
    QCOMPARE(configured.libraryPath(), fx.store->filePath());
    QCOMPARE(bare.libraryPath(), QString());
    QVERIFY(!bare.indexStatus(QStringLiteral("n1")));
    QVERIFY(!bare.kicker());
    QVERIFY(!EditorBackend(nullptr, nullptr, nullptr).importAsNotes({}, nullptr, std::nullopt, {}));

    env->server.routeJson("GET", QStringLiteral("/api/notes/n1/index-status"), R"({"state":"indexed"})");
    const std::optional<QFuture<nlohmann::ordered_json>> status =
        configured.indexStatus(QStringLiteral("n1"));
    // The outer optional tells whether the question could be asked at all; bare gave none above.
    // Only then is there a future to wait for and a result to read.
    QVERIFY(status);
    QVERIFY(finish(*status));
    QCOMPARE(status->result().value("state", std::string()), std::string("indexed"));
  }
};

QTEST_GUILESS_MAIN(TestEditorBackend)
#include "tst_editor_backend.moc"
