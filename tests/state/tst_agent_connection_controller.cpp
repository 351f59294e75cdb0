// Connecting an agent as the server has it: approvals, one-time links, without a widget.
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include "app/state/agent_connection_controller.h"
#include "support/api_test_env.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

// Every test talks to the local server held by env through the real client, so what is checked is
// the requests sent and the state the controller shows. Replies arrive through the event loop: a
// plain QCOMPARE after a call checks what changes at once, a QTRY_ one what changes with the
// answer.
class TestAgentConnectionController : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;
  // Built on a pointer to env's client, so it must go before env does. Declared after env, it is
  // also destroyed first when the members are torn down.
  std::unique_ptr<AgentConnectionController> agents;
  QStringList notices;

  QList<Request> to(const QByteArray& method, const QString& path) const { return env->server.requestsTo(method, path); }

 private slots:
  // QtTest runs this before each test function and each data row. The test object itself lives on
  // between them, so the notices have to be emptied by hand.
  void init() {
    env = std::make_unique<ApiTestEnv>();
    agents = std::make_unique<AgentConnectionController>(&env->client);
    notices.clear();
    connect(agents.get(), &AgentConnectionController::notice, this, [this](const QString& text) { notices << text; });
  }
  void cleanup() {
    agents.reset();
    env.reset();
  }

  void theListsAreDecoded() {
    // Three entries give two requests. The number 2 is taken as the id "2", the client name 5 is
    // not a text and becomes empty, and the bare string is dropped.
    env->server.routeJson("GET", QStringLiteral("/oauth/pending"), R"([
      {"id":"req/1","client_name":"Claude","code":"K7"},
      {"id":2,"client_name":5},
      "not a request"])");
    // A claimed_at of null counts as unclaimed, so the third link stays while c2 goes. Its number
    // id is read as "3".
    env->server.routeJson("GET", QStringLiteral("/api/connect/codes"), R"([
      {"id":"c1","url":"link-1"},
      {"id":"c2","url":"link-2","claimed_at":"2026-01-01"},
      {"id":3,"url":"link-3","expires_at":"in an hour","claimed_at":null}])");
    agents->loadPending();
    agents->loadCodes();
    QTRY_COMPARE(agents->pending().size(), 2);
    QCOMPARE(agents->pending(), (QList<PendingAgent>{{"req/1", "Claude", "K7"}, {"2", "", ""}}));
    // A claimed link is spent and left out.
    QTRY_COMPARE(agents->links().size(), 2);
    QCOMPARE(agents->links(), (QList<AgentLink>{{"c1", "link-1", "", false}, {"3", "link-3", "in an hour", false}}));
    QCOMPARE(agents->baseUrl(), env->server.baseUrl());
  }

  void anUnchangedListTellsNothingAndAFailedOneKeepsWhatWasThere() {
    // The route reads this variable by reference, so setting it later changes the next answer
    // without a new route.
    int status = 200;
    env->server.route("GET", QStringLiteral("/oauth/pending"), [&](const Request&) {
      return Response::json(QJsonArray{QJsonObject{{"id", "a"}}}, status);
    });
    QSignalSpy changed(agents.get(), &AgentConnectionController::changed);
    agents->loadPending();
    QTRY_COMPARE(changed.size(), 1);
    agents->loadPending();
    // The second load is to emit nothing, so there is no signal to wait for; the count of requests
    // shows that it reached the server.
    QTRY_COMPARE(to("GET", QStringLiteral("/oauth/pending")).size(), 2);
    status = 500;
    agents->loadPending();
    QTRY_COMPARE(to("GET", QStringLiteral("/oauth/pending")).size(), 3);
    // The third request has been counted, but its answer may still be on the way. The pause gives
    // a wrong signal or notice time to show up before the checks below.
    TestWait::run(50);
    // The one signal is from the first load. Neither the equal list nor the 500 added another.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(agents->pending().size(), 1);
    QVERIFY(notices.isEmpty());
  }

  void approvingAndDenyingTakeTheRequestAway() {
    // The first id holds a slash and a question mark, which would change the meaning of the URL if
    // they were put into it unescaped.
    env->server.routeJson("GET", QStringLiteral("/oauth/pending"),
                          R"([{"id":"req/1?all"},{"id":"r2"},{"id":"r3"},{"id":"r4"}])");
    // One prefix route answers both approve and deny: r3 is refused with a message, r4 with a 401,
    // and the rest succeed.
    env->server.routePrefix("POST", QStringLiteral("/oauth/pending/"), [](const Request& r) {
      if (r.path.startsWith(QStringLiteral("/oauth/pending/r3"))) return Response::json(QByteArray(R"({"error":"expired request"})"), 410);
      if (r.path.startsWith(QStringLiteral("/oauth/pending/r4"))) return Response::json(QByteArray("{}"), 401);
      return Response::json(QByteArray("{}"));
    });
    agents->loadPending();
    QTRY_COMPARE(agents->pending().size(), 4);

    agents->approve(QStringLiteral("req/1?all"));
    // The mark is set inside approve() itself, before any answer, and that is what lets the second
    // call below be ignored.
    QVERIFY(agents->approving(QStringLiteral("req/1?all")));
    agents->approve(QStringLiteral("req/1?all"));
    QTRY_VERIFY(!agents->approving(QStringLiteral("req/1?all")));
    QCOMPARE(notices, QStringList{"Approved — the agent is connecting."});
    QCOMPARE(agents->pending().size(), 3);
    // POSTs are gathered whatever their path, so a doubled approval or one sent to a wrongly built
    // address would be counted too.
    QList<Request> approvals;
    for (const Request& r : env->server.requests())
      if (r.method == "POST") approvals << r;
    QCOMPARE(approvals.size(), 1);
    // The slash becomes %2F and the question mark %3F. Unescaped, "?all/approve" would be read as
    // the query and the path would end at "req/1".
    QCOMPARE(approvals.first().rawPath, QByteArray("/oauth/pending/req%2F1%3Fall/approve"));

    // A refusal keeps the request and says why.
    agents->approve(QStringLiteral("r3"));
    QTRY_VERIFY(!agents->approving(QStringLiteral("r3")));
    QVERIFY(notices.last().contains(QStringLiteral("expired request")));
    // A 401 gets a fixed text telling the user to pair again, where the 410 above passed on the
    // server's own error.
    agents->approve(QStringLiteral("r4"));
    QTRY_VERIFY(!agents->approving(QStringLiteral("r4")));
    QCOMPARE(notices.last(),
             QStringLiteral("This device is not signed in. Pair again from Settings → Hosting & Sync → Pair another."));
    // Four requests less the one approved; the refused r3 and r4 are both still there.
    QCOMPARE(agents->pending().size(), 3);

    // Unlike approve(), a denial takes the request off the list at once. The size is checked
    // before the POST has been waited for.
    agents->deny(QStringLiteral("r2"));
    QCOMPARE(agents->pending().size(), 2);
    QTRY_COMPARE(to("POST", QStringLiteral("/oauth/pending/r2/deny")).size(), 1);
  }

  void aMintedLinkIsHandedOnAndListed() {
    // POST appends to the same array that GET answers with, so a list fetched after the mint holds
    // n1, as the server's would.
    QJsonArray listed;
    env->server.route("GET", QStringLiteral("/api/connect/codes"), [&](const Request&) { return Response::json(listed); });
    env->server.route("POST", QStringLiteral("/api/connect/codes"), [&](const Request&) {
      const QJsonObject link{{"id", "n1"}, {"url", "https://x/new"}, {"expires_at", "in an hour"}};
      listed.append(link);
      return Response::json(link);
    });
    env->server.routePrefix("DELETE", QStringLiteral("/api/connect/codes/"),
                            [](const Request&) { return Response::json(QByteArray("{}")); });
    QSignalSpy minted(agents.get(), &AgentConnectionController::linkMinted);
    agents->mintLink();
    QVERIFY(agents->minting());
    // Ignored while the first mint is under way; the single POST counted below proves it.
    agents->mintLink();
    QTRY_VERIFY(!agents->minting());
    QCOMPARE(to("POST", QStringLiteral("/api/connect/codes")).size(), 1);
    // Compared byte for byte: the label and the scope are fixed by the controller, since
    // mintLink() takes no arguments.
    QCOMPARE(to("POST", QStringLiteral("/api/connect/codes")).first().body, QByteArray(R"({"label":"agent link","scope":"write"})"));
    QCOMPARE(minted.size(), 1);
    // The signal carries the whole link as its first argument, so a listener needs no second
    // lookup to get the URL.
    QCOMPARE(minted.first().first().value<AgentLink>().url, QStringLiteral("https://x/new"));
    QCOMPARE(agents->lastLink()->id, QStringLiteral("n1"));
    QCOMPARE(notices, QStringList{"One-time link copied. It expires in 1 hour."});
    QTRY_COMPARE(agents->links().size(), 1);

    // Revoking drops the link from the list and clears lastLink() before the DELETE is answered.
    // Only the request itself has to be waited for.
    agents->revokeLink(QStringLiteral("n1"));
    QVERIFY(agents->links().isEmpty());
    QVERIFY(!agents->lastLink());
    QTRY_COMPARE(to("DELETE", QStringLiteral("/api/connect/codes/n1")).size(), 1);
  }

  // A 401 and a 403 have texts of their own, another error status shows the server's error, and a
  // 200 whose body is not an object still counts as a failure.
  void aMintThatFailsSaysWhy_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("signed out") << 401 << QByteArray("{}")
                                << "This device is not signed in. Settings → Hosting & Sync → Pair another, then paste a "
                                   "pairing link.";
    QTest::newRow("read-only") << 403 << QByteArray(R"({"error":"forbidden"})")
                               << "This connection cannot create agent links. Pair again with a full-access device.";
    QTest::newRow("other") << 500 << QByteArray(R"({"error":"disk full"})") << "disk full";
    QTest::newRow("not an object") << 200 << QByteArray("[1]")
                                   << "Could not create a link. Try pairing this device again.";
  }
  void aMintThatFailsSaysWhy() {
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    env->server.routeJson("POST", QStringLiteral("/api/connect/codes"), answer, status);
    QSignalSpy minted(agents.get(), &AgentConnectionController::linkMinted);
    agents->mintLink();
    QTRY_VERIFY(!agents->minting());
    QCOMPARE(notices.size(), 1);
    // The row's message need only be part of the notice, which may carry more text around it.
    QVERIFY2(notices.first().contains(message), qPrintable(notices.first()));
    QVERIFY(minted.isEmpty());
    QVERIFY(!agents->lastLink());
  }

  // A link created on the server after its controller has gone could be neither shown nor revoked
  // by the user, so the late answer has to lead to a DELETE.
  void aLinkMintedAfterTheControllerWentIsRevoked() {
    env->server.route("POST", QStringLiteral("/api/connect/codes"), [](const Request&) {
      Response r = Response::json(QJsonObject{{"id", "late/1"}, {"url", "https://x/late"}});
      // The delay keeps the answer back long enough for the controller to be destroyed between
      // request and reply.
      r.delayMs = 300;
      return r;
    });
    env->server.routePrefix("DELETE", QStringLiteral("/api/connect/codes/"),
                            [](const Request&) { return Response::json(QByteArray("{}")); });
    agents->mintLink();
    // The POST must have reached the server before the controller goes; otherwise the test might
    // only show a request that was never sent.
    QTRY_COMPARE(to("POST", QStringLiteral("/api/connect/codes")).size(), 1);
    // Only the controller goes. The client belongs to env and is still there to receive the answer
    // and send the DELETE; cleanup() then resets an already empty pointer, which does nothing.
    agents.reset();
    QTRY_COMPARE(to("DELETE", QStringLiteral("/api/connect/codes/late/1")).size(), 1);
    // The lookup uses the decoded path, in which an escaped and a plain slash look alike, so the
    // raw path is checked for the %2F.
    QCOMPARE(to("DELETE", QStringLiteral("/api/connect/codes/late/1")).first().rawPath,
             QByteArray("/api/connect/codes/late%2F1"));
  }
};

QTEST_GUILESS_MAIN(TestAgentConnectionController)
#include "tst_agent_connection_controller.moc"
