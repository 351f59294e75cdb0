// The share links of one note on the test server: read, made and revoked, without a widget.
#include <QtTest>

#include "app/state/share_links_controller.h"
#include "support/api_test_env.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

// Exercises a controller bound to the note n1, whose results come through callbacks instead of
// signals. A helper turns each callback into a returned optional by running the event loop until
// the answer is in. Results that are optional themselves then have two layers: the outer one says
// whether the callback ran, the inner one whether the server gave something usable. The tests rely
// on that difference to tell a reported failure from silence.
class TestShareLinksController : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;
  // Built on the client that env owns, so it must not outlive env.
  std::unique_ptr<ShareLinksController> links;

  // The n1 in this path has to match the note id given to the controller in init().
  const QString sharesPath = QStringLiteral("/api/notes/n1/shares");
  const QString switchPath = QStringLiteral("/api/settings/sharing");

  // The callback given to ask stores its value in out, and the wait ends as soon as out is filled.
  // An empty result means the callback did not run in time. T cannot be deduced from the generic
  // callback, so callers name it.
  template <typename T, typename Ask>
  static std::optional<T> answerOf(Ask ask) {
    std::optional<T> out;
    ask([&](T value) { out = std::move(value); });
    if (!TestWait::until([&] { return out.has_value(); })) return std::nullopt;
    return out;
  }
  // Flattens the two layers: no answer in time and an answer without a link both come back as
  // nullopt, which is all the table of cases needs.
  std::optional<ShareLinkInfo> create(const QString& permission, bool sharingOn) {
    const auto answer = answerOf<std::optional<ShareLinkInfo>>(
        [&](auto done) { links->create(permission, sharingOn, done); });
    return answer ? *answer : std::nullopt;
  }

 private slots:
  void init() {
    env = std::make_unique<ApiTestEnv>();
    links = std::make_unique<ShareLinksController>(&env->client, QStringLiteral("n1"));
  }
  void cleanup() {
    // The controller goes before the client it was given.
    links.reset();
    env.reset();
  }

  void theLinksAreReadOrNone() {
    // Body and status are captured by reference, so the second half changes the answer without
    // setting a new route.
    QByteArray listed =
        R"({"items":[{"id":"s1","permission":"edit","url":"https://x/s/1"}],"sharing_enabled":true})";
    int status = 200;
    env->server.route("GET", sharesPath, [&](const Request&) { return Response::json(listed, status); });
    auto state = answerOf<std::optional<ShareState>>([&](auto done) { links->load(done); });
    QVERIFY(state && *state);
    QCOMPARE((*state)->items, (QList<ShareLinkInfo>{{"s1", "edit", "https://x/s/1"}}));
    QVERIFY((*state)->sharingEnabled);

    listed = R"({"error":"boom"})";
    status = 500;
    state = answerOf<std::optional<ShareState>>([&](auto done) { links->load(done); });
    // The callback ran but carried no state: a failed load is reported, not left unanswered.
    QVERIFY(state && !*state);
  }

  void anEditLinkTurnsSharingOnFirstAndARefusalMakesNone() {
    const QByteArray made = R"({"id":"s2","permission":"edit","url":"https://x/s/2"})";
    env->server.routeJson("POST", sharesPath, made);
    // A row gives the call, the answer to the PUT and what must follow. For "edit, switch refused"
    // the PUT gets 403, so one PUT is counted, no POST and no link; a view link leaves the switch
    // alone even when sharing is off.
    const struct {
      const char* name;
      QString permission;
      bool sharingOn;
      int switchStatus;
      int switches;  // PUTs of the switch
      bool madeOne;
    } cases[] = {
        {"edit, sharing off", QStringLiteral("edit"), false, 204, 1, true},
        {"edit, sharing on", QStringLiteral("edit"), true, 204, 0, true},
        {"view, sharing off", QStringLiteral("view"), false, 204, 0, true},
        {"edit, switch refused", QStringLiteral("edit"), false, 403, 1, false},
    };
    // The route reads this variable, and the loop copies the row's status into it before each
    // call.
    int switchStatus = 204;
    env->server.route("PUT", switchPath, [&](const Request&) {
      return Response::json(switchStatus == 204 ? QByteArray() : QByteArray(R"({"error":"no"})"),
                            switchStatus);
    });
    for (const auto& c : cases) {
      // Requests are cleared per row, since the counts below are absolute.
      env->server.clearRequests();
      switchStatus = c.switchStatus;
      const std::optional<ShareLinkInfo> link = create(c.permission, c.sharingOn);
      QVERIFY2(link.has_value() == c.madeOne, c.name);
      if (link) QVERIFY2(*link == (ShareLinkInfo{"s2", "edit", "https://x/s/2"}), c.name);
      QVERIFY2(env->server.requestsTo("PUT", switchPath).size() == c.switches, c.name);
      // No POST after a refused switch shows that the link waits for the switch to be accepted.
      QVERIFY2(env->server.requestsTo("POST", sharesPath).size() == (c.madeOne ? 1 : 0), c.name);
    }
  }

  void aRevokeSaysWhetherTheServerTookIt() {
    int status = 204;
    env->server.route("DELETE", QStringLiteral("/api/shares/s1"), [&](const Request&) {
      return Response::json(status == 204 ? QByteArray() : "{}", status);
    });
    // A 204 has to give true and a 500 false. The check on the optional comes first, as a callback
    // that did not run must not pass for a refusal.
    for (const int answer : {204, 500}) {
      status = answer;
      const auto revoked = answerOf<bool>([&](auto done) { links->revoke(QStringLiteral("s1"), done); });
      QVERIFY(revoked);
      QCOMPARE(*revoked, status == 204);
    }
  }

  void withoutAClientNothingIsAsked() {
    // With a null client the callbacks are dropped, not called with an empty value, so a caller
    // must not wait for them. hasClient() is how it can tell beforehand.
    ShareLinksController orphan(nullptr, QStringLiteral("n1"));
    QVERIFY(!orphan.hasClient());
    QVERIFY(links->hasClient());
    bool answered = false;
    orphan.load([&](std::optional<ShareState>) { answered = true; });
    orphan.create(QStringLiteral("view"), true, [&](std::optional<ShareLinkInfo>) { answered = true; });
    TestWait::run(50);
    QVERIFY(!answered);
  }
};

QTEST_GUILESS_MAIN(TestShareLinksController)
#include "tst_share_links_controller.moc"
