// One AI provider's settings as the server holds them, read and written without a widget.
#include <QtTest>

#include "app/state/ai_provider_controller.h"
#include "support/api_test_env.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

// Lets the settings be used as a column type in the data tables and read back with QFETCH.
Q_DECLARE_METATYPE(AiProviderSettings)

class TestAiProviderController : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;

  // The capability's controller, or the embedding provider's for "".
  std::unique_ptr<AiProviderController> providerOf(const QString& capability) {
    // The constructor without a capability makes the embedding controller, so the empty string
    // serves the data tables as its name.
    return capability.isEmpty() ? std::make_unique<AiProviderController>(&env->client)
                                : std::make_unique<AiProviderController>(&env->client, capability);
  }
  // Mirrors the address the controller is expected to use: "llm" gives /api/settings/llm and ""
  // gives /api/settings/embedding. A controller asking elsewhere would miss the route.
  static QString pathOf(const QString& capability) {
    return QStringLiteral("/api/settings/") + (capability.isEmpty() ? QStringLiteral("embedding") : capability);
  }

 private slots:
  void init() { env = std::make_unique<ApiTestEnv>(); }
  void cleanup() { env.reset(); }

  void whatTheServerHoldsIsDecoded_data() {
    QTest::addColumn<QString>("capability");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<AiProviderSettings>("settings");
    // The third value tells only that a key is stored. The masked key itself does not appear among
    // the settings.
    QTest::newRow("configured") << "llm"
                                << QByteArray(R"({"enabled":true,"api_key":"sk-****","model":"grok-4.3","base_url":"b"})")
                                << AiProviderSettings{true, false, true, "grok-4.3", "b"};
    QTest::newRow("managed") << "tts" << QByteArray(R"({"enabled":true,"managed":true})")
                             << AiProviderSettings{true, true, false, "", ""};
    // Only a JSON true switches a flag on, so the text "true" leaves it off. A null key counts as
    // none, while the number 4 is accepted as the model "4".
    QTest::newRow("texts of other types") << "stt" << QByteArray(R"({"enabled":"true","api_key":null,"model":4})")
                                          << AiProviderSettings{false, false, false, "4", ""};
    // The dim the server holds is not part of the settings; a save sends its own, as the table for
    // saving shows.
    QTest::newRow("embedding") << "" << QByteArray(R"({"enabled":true,"api_key":"x","model":"m","dim":512})")
                               << AiProviderSettings{true, false, true, "m", ""};
    QTest::newRow("empty") << "vision" << QByteArray("{}") << AiProviderSettings{};
  }
  void whatTheServerHoldsIsDecoded() {
    QFETCH(QString, capability);
    QFETCH(QByteArray, document);
    QFETCH(AiProviderSettings, settings);
    env->server.routeJson("GET", pathOf(capability), document);
    const auto provider = providerOf(capability);
    QFuture<AiProviderSettings> read = provider->load();
    // The result is read only after the future has finished well.
    QVERIFY(finish(read));
    QCOMPARE(read.result(), settings);
  }

  void aLoadThatFailsFails() {
    env->server.routeJson("GET", pathOf("llm"), R"({"error":"down"})", 500);
    // Status 200 with an array instead of an object: a document that cannot be read must fail, not
    // pass for empty settings.
    env->server.routeJson("GET", pathOf(""), "[1]");
    // The controller is a temporary that lives to the end of the full expression, so it is still
    // there while failureOf() takes the future.
    QVERIFY(failureOf(providerOf("llm")->load()));
    QVERIFY(failureOf(providerOf("")->load()));
  }

  void aSaveSendsTheProvidersDocument_data() {
    QTest::addColumn<QString>("capability");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("capability") << "tts" << QStringList{"xai-1", "grok-tts", ""}
                                << QByteArray(R"({"api_key":"xai-1","model":"grok-tts","base_url":""})");
    // An untouched key field is sent as an empty text, not left out of the document.
    QTest::newRow("key kept") << "vision" << QStringList{"", "", ""}
                              << QByteArray(R"({"api_key":"","model":"","base_url":""})");
    // The embedding document also names the provider and the dimension. An empty model is replaced
    // by text-embedding-3-small, where a capability sends it empty, as in the row above.
    QTest::newRow("embedding") << "" << QStringList{"sk-1", "", "b"}
                               << QByteArray(
                                      R"({"provider":"openai","api_key":"sk-1","model":"text-embedding-3-small","base_url":"b","dim":512})");
    QTest::newRow("embedding model") << "" << QStringList{"", "e-large", ""}
                                     << QByteArray(R"({"provider":"openai","api_key":"","model":"e-large","base_url":"","dim":512})");
  }
  void aSaveSendsTheProvidersDocument() {
    QFETCH(QString, capability);
    QFETCH(QStringList, typed);
    QFETCH(QByteArray, sent);
    env->server.routeJson("PUT", pathOf(capability), "{}");
    QVERIFY(!failureOf(providerOf(capability)->save(typed[0], typed[1], typed[2])));
    const QList<Request> puts = env->server.requestsTo("PUT", pathOf(capability));
    QCOMPARE(puts.size(), 1);
    // The raw body is compared, so the order of the keys counts as well as their values.
    QCOMPARE(puts.first().body, sent);
  }

  void aSaveThatFailsFails() {
    env->server.routeJson("PUT", pathOf("stt"), R"({"error":"bad key"})", 400);
    // A refused save must reach the caller as a failure of the future, since this controller is
    // given no other place to report it here.
    QVERIFY(failureOf(providerOf("stt")->save("k", "m", "")));
  }

  // A null client is allowed: both calls give a future that fails, and no request goes out.
  void withoutAClientNothingIsAsked() {
    AiProviderController none(nullptr, QStringLiteral("llm"));
    QVERIFY(failureOf(none.load()));
    QVERIFY(failureOf(none.save("k", "m", "b")));
    QVERIFY(env->server.requests().isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestAiProviderController)
#include "tst_ai_provider_controller.moc"
