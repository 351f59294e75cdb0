// The server's access tokens as the settings list, revoke and make them, without a widget.
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include "app/state/access_tokens_controller.h"
#include "support/api_test_env.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

// Lets NewToken be the type of a test data column, which QtTest passes around as a metatype.
Q_DECLARE_METATYPE(NewToken)

class TestAccessTokensController : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;
  // Built on the client inside env, so it must be destroyed before env is.
  std::unique_ptr<AccessTokensController> tokens;
  QStringList notices;

  QList<Request> to(const QByteArray& method, const QString& path) const { return env->server.requestsTo(method, path); }
  // Loads and waits until the list (or its failure) is in.
  bool loaded() {
    // The serial from before the call tells this load from an earlier one in the same test. A list
    // counts as in only when the callback has run, the serial has moved and loading is over.
    const quint64 before = tokens->serial();
    bool done = false;
    tokens->load([&done] { done = true; });
    return TestWait::until([&] { return done && tokens->serial() != before && !tokens->loading(); }, 5000);
  }

 private slots:
  // Runs before each test and each data row, so every one gets a new server with no routes or
  // requests left from another. The signal connection goes away with the old controller, so
  // notices are not collected twice.
  void init() {
    env = std::make_unique<ApiTestEnv>();
    tokens = std::make_unique<AccessTokensController>(&env->client);
    notices.clear();
    connect(tokens.get(), &AccessTokensController::notice, this, [this](const QString& text) { notices << text; });
  }
  void cleanup() {
    // The reverse of the order in init, because the controller works with env's client.
    tokens.reset();
    env.reset();
  }

  // A bad field costs that field and not the entry: an object as id or a number as label becomes
  // empty text. An element that is no object is dropped, so six elements give two devices and
  // three agents.
  void theListIsDecodedAndSplitByKind() {
    env->server.routeJson("GET", QStringLiteral("/api/tokens"), R"([
      {"id":1,"label":"This laptop","scope":"write","current":true,"kind":"device"},
      {"id":"2","label":"Phone","scope":"write","kind":"device","last_used_at":"2026-12-01T10:00:00Z"},
      {"id":3,"scope":"read","kind":"agent","current":"true","last_used_at":""},
      {"id":{"x":1},"label":7,"kind":"agent","last_used_at":1700000000},
      "not a token",
      {"id":5,"kind":"tablet","last_used_at":null}])");
    QVERIFY(loaded());
    // The last three values are the time of last use as text, whether the token was used at all,
    // and whether it is this device's own.
    QCOMPARE(tokens->lists().devices,
             (QList<Token>{{"1", "This laptop", "write", "device", "", false, true},
                           {"2", "Phone", "write", "device", "2026-12-01T10:00:00Z", true, false}}));
    // Any other kind is an agent's; only a JSON true marks this device's own; a last use
    // that is no text still counts as used.
    QCOMPARE(tokens->lists().agents, (QList<Token>{{"3", "", "read", "agent", "", false, false},
                                                   {"", "", "", "agent", "", true, false},
                                                   {"5", "", "", "tablet", "", false, false}}));
    QCOMPARE(tokens->lists().deviceCount, 2);
    QCOMPARE(tokens->lists().agentCount, 3);
  }

  void eachKindIsCappedAndCounted() {
    QJsonArray list;
    // The devices go past the limit and the agent comes last, so one limit over both kinds would
    // lose the agent.
    for (int i = 0; i < AccessTokensController::kMaxShown + 5; ++i)
      list.append(QJsonObject{{"id", i}, {"kind", "device"}});
    list.append(QJsonObject{{"id", "a"}, {"kind", "agent"}});
    env->server.route("GET", QStringLiteral("/api/tokens"), [&](const Request&) { return Response::json(list); });
    QVERIFY(loaded());
    QCOMPARE(tokens->lists().devices.size(), AccessTokensController::kMaxShown);
    // Ids count up from 0 in the server's order, so this shows that the first entries are kept and
    // the later ones cut.
    QCOMPARE(tokens->lists().devices.last().id, QString::number(AccessTokensController::kMaxShown - 1));
    QCOMPARE(tokens->lists().deviceCount, AccessTokensController::kMaxShown + 5);
    QCOMPARE(tokens->lists().agents.size(), 1);
    QCOMPARE(tokens->lists().agentCount, 1);
  }

  void aListThatCannotBeReadShowsAsEmpty() {
    QByteArray answer = R"([{"id":1,"kind":"device"}])";
    int status = 200;
    // Reads answer and status by reference, so changing them below changes the next answer without
    // a new route.
    env->server.route("GET", QStringLiteral("/api/tokens"), [&](const Request&) { return Response::json(answer, status); });
    // A good list comes first, so the empty ones below are seen to replace it.
    QVERIFY(loaded());
    QCOMPARE(tokens->lists().deviceCount, 1);
    // A server error with a readable body, then a success whose body is not JSON.
    for (const auto& [body, code] : {std::pair{QByteArray(R"({"error":"down"})"), 500}, std::pair{QByteArray("{]"), 200}}) {
      answer = body;
      status = code;
      QVERIFY(loaded());
      QVERIFY(tokens->lists().devices.isEmpty());
      QCOMPARE(tokens->lists().deviceCount, 0);
    }
    // A failed load stays silent, unlike a failed revoke or create.
    QVERIFY(notices.isEmpty());
  }

  void anUnconfiguredClientAsksNothing() {
    UnconfiguredClientEnv bare;
    AccessTokensController tokensOf(&bare.client);
    bool done = false;
    tokensOf.load([&done] { done = true; });
    // The callback has run before load returns, so nothing is waited for. The serial does not
    // move, as no list came in.
    QVERIFY(done);
    QVERIFY(!tokensOf.loading());
    QCOMPARE(tokensOf.serial(), quint64(0));
  }

  void aRevokeReadsTheListAgainOrSaysItFailed() {
    // The first id holds a slash and a question mark, which would split the address if sent as
    // they are.
    QStringList listed{QStringLiteral("k/1?x"), QStringLiteral("k2")};
    int deletes = 0;
    env->server.route("GET", QStringLiteral("/api/tokens"), [&](const Request&) {
      QJsonArray list;
      for (const QString& id : listed) list.append(QJsonObject{{"id", id}, {"kind", "agent"}});
      return Response::json(list);
    });
    env->server.routePrefix("DELETE", QStringLiteral("/api/tokens/"), [&](const Request& r) {
      // Only the first delete is refused, and it leaves the id listed; later ones take it off,
      // which the next read of the list then shows.
      if (++deletes == 1) return Response::json(QByteArray(R"({"error":"busy"})"), 503);
      listed.removeAll(r.path.mid(QStringLiteral("/api/tokens/").size()));
      return Response::json(QByteArray("{}"));
    });
    QVERIFY(loaded());
    tokens->revoke(QStringLiteral("k/1?x"));
    QTRY_COMPARE(notices, QStringList{"Could not revoke the token."});
    // The refused token is still shown.
    QCOMPARE(tokens->lists().agentCount, 2);
    tokens->revoke(QStringLiteral("k/1?x"));
    QTRY_COMPARE(tokens->lists().agentCount, 1);
    // The path is the decoded form, which matches the id; rawPath is what was sent, with the slash
    // as %2F and the question mark as %3F.
    QCOMPARE(to("DELETE", QStringLiteral("/api/tokens/k/1?x")).last().rawPath, QByteArray("/api/tokens/k%2F1%3Fx"));
    // Still the one notice from the refusal: a revoke that works adds none.
    QCOMPARE(notices.size(), 1);
  }

  void aNewTokenIsShownAfterTheListIsReadAgain_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<NewToken>("made");
    // The id comes as the number 9 and is kept as text.
    QTest::newRow("with endpoint") << QByteArray("{\"id\":9,\"token\":\"crv_1\",\"mcp_url\":\"https://h/mcp\"}")
                                   << NewToken{"9", "crv_1", false, "https://h/mcp"};
    QTest::newRow("plain") << QByteArray(R"({"token":"crv_2"})") << NewToken{"", "crv_2", false, ""};
    // A token that is not text leaves the value empty and sets the flag, while the id is still
    // read.
    QTest::newRow("token not text") << QByteArray(R"({"id":"t","token":12})") << NewToken{"t", "", true, ""};
  }
  void aNewTokenIsShownAfterTheListIsReadAgain() {
    QFETCH(QByteArray, answer);
    QFETCH(NewToken, made);
    env->server.routeJson("GET", QStringLiteral("/api/tokens"), "[]");
    env->server.routeJson("POST", QStringLiteral("/api/tokens"), answer);
    QObject owner;
    QList<NewToken> shown;
    tokens->create(QStringLiteral("Cursor"), QStringLiteral("read"), &owner,
                   [&](const NewToken& token) { shown << token; });
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shown.first(), made);
    // Compared byte for byte, so the order of the keys and the lack of blanks count.
    QCOMPARE(to("POST", QStringLiteral("/api/tokens")).first().body, QByteArray(R"({"label":"Cursor","scope":"read"})"));
    // The list was read again before the token was shown.
    const QList<Request> all = env->server.requests();
    // This test never calls load itself, so the closing GET can only come from create, after its
    // POST.
    QCOMPARE(all.last().method, QByteArray("GET"));
    QCOMPARE(all.last().path, QStringLiteral("/api/tokens"));
  }

  void aTokenNobodyWillSeeIsGivenUp() {
    env->server.routeJson("GET", QStringLiteral("/api/tokens"), "[]");
    env->server.route("POST", QStringLiteral("/api/tokens"), [](const Request&) {
      Response r = Response::json(QByteArray(R"({"token":"crv_late"})"));
      // Long enough for the owner to be destroyed while the answer is still on its way.
      r.delayMs = 300;
      return r;
    });
    env->server.routeJson("DELETE", QStringLiteral("/api/tokens/self"), "{}");
    bool shown = false;
    auto owner = std::make_unique<QObject>();
    tokens->create(QStringLiteral("x"), QStringLiteral("write"), owner.get(), [&](const NewToken&) { shown = true; });
    // The owner must go only once the request has arrived; before that, the token might not be
    // made at all.
    QTRY_COMPARE(to("POST", QStringLiteral("/api/tokens")).size(), 1);
    owner.reset();
    QTRY_COMPARE(to("DELETE", QStringLiteral("/api/tokens/self")).size(), 1);
    // The unseen token is used to revoke itself: the request carries the new token, not the one
    // the client is connected with.
    QCOMPARE(to("DELETE", QStringLiteral("/api/tokens/self")).first().header("authorization"), QByteArray("Bearer crv_late"));
    // Time for a late callback to show itself.
    TestWait::run(50);
    QVERIFY(!shown);
    // With nobody to show the token to, the list is not read again either.
    QVERIFY(to("GET", QStringLiteral("/api/tokens")).isEmpty());
  }

  void aFailedCreateSaysSo() {
    env->server.routeJson("POST", QStringLiteral("/api/tokens"), R"({"error":"read-only token"})", 403);
    QObject owner;
    bool shown = false;
    tokens->create(QStringLiteral("x"), QStringLiteral("write"), &owner, [&](const NewToken&) { shown = true; });
    // The notice takes the place of the callback, so a caller waiting on the callback alone would
    // not learn of the failure.
    QTRY_COMPARE(notices, QStringList{"Could not create the token."});
    QVERIFY(!shown);
  }
};

QTEST_GUILESS_MAIN(TestAccessTokensController)
#include "tst_access_tokens_controller.moc"
