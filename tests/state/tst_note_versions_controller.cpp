// The history of one note on the test server: its versions read and one restored, without a widget.
#include <QtTest>

#include "app/state/note_versions_controller.h"
#include "support/api_test_env.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

class TestNoteVersionsController : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;

  // What one callback brought. The failure is kept apart from the list, since an empty list can
  // also be a success.
  struct Loaded {
    QList<NoteVersion> versions;
    std::optional<QString> failure;
  };
  // Runs the event loop until the callback comes. The outer nullopt means it did not come in time,
  // which is different from a load that reported a failure.
  static std::optional<Loaded> load(NoteVersionsController& history) {
    std::optional<Loaded> out;
    history.load([&](QList<NoteVersion> versions, std::optional<QString> failure) {
      out = Loaded{std::move(versions), std::move(failure)};
    });
    if (!TestWait::until([&] { return out.has_value(); })) return std::nullopt;
    return out;
  }

 private slots:
  void init() { env = std::make_unique<ApiTestEnv>(); }
  void cleanup() { env.reset(); }

  void theVersionsAreDecodedOrTheFailureTold() {
    const QString path = QStringLiteral("/api/notes/n1/versions");
    const QString unreadable = QStringLiteral("Could not load version history.");
    // The listed case has four entries and yields three versions: the bare string is dropped, 1.9
    // is cut to 1 and a body of 7 becomes empty text, and a version given as the text "3" becomes
    // 0. An object in place of the list gives no versions and no failure. A 401 has its own
    // message, while a 500 gets the general one.
    const struct {
      const char* name;
      QByteArray body;
      int status;
      QList<NoteVersion> versions;
      std::optional<QString> failure;
    } cases[] = {
        {"listed",
         R"([{"version":2,"created_at":"2026-12-01T10:00:00Z","source":"web","body":"Two"},)"
         R"("no version", {"version":1.9,"body":7}, {"version":"3"}])",
         200,
         {{2, "2026-12-01T10:00:00Z", "web", "Two"}, {1, "", "", ""}, {0, "", "", ""}},
         std::nullopt},
        {"no list", R"({"items":[]})", 200, {}, std::nullopt},
        {"refused token",
         R"({"error":"no"})",
         401,
         {},
         QStringLiteral("Unauthorized — check your token in Settings.")},
        {"server error", R"({"error":"boom"})", 500, {}, unreadable},
    };
    QByteArray body;
    int status = 200;
    // The route holds references to `body` and `status`, so each case changes the answer by
    // assigning them before it loads.
    env->server.route("GET", path, [&](const Request&) { return Response::json(body, status); });
    for (const auto& c : cases) {
      body = c.body;
      status = c.status;
      NoteVersionsController history(&env->client, nullptr, nullptr, QStringLiteral("n1"));
      const std::optional<Loaded> got = load(history);
      QVERIFY2(got, c.name);
      QVERIFY2(got->versions == c.versions, c.name);
      QVERIFY2(got->failure == c.failure, c.name);
    }
    // With no client at all the callback must still come, with the same message as for a server
    // error.
    NoteVersionsController without(nullptr, nullptr, nullptr, QStringLiteral("n1"));
    const std::optional<Loaded> got = load(without);
    QVERIFY(got && got->versions.isEmpty());
    QCOMPARE(got->failure, std::optional(unreadable));
  }

  void aRestoreAnswersTheRestoredBody() {
    const QString path = QStringLiteral("/api/notes/n1/versions/3/restore");
    // Only a note object gives a body. A refusal and a 200 whose JSON is a list both give nullopt.
    const struct {
      const char* name;
      QByteArray body;
      int status;
      std::optional<QString> restored;
    } cases[] = {
        {"restored", R"({"id":"n1","body":"Back then","tags":[]})", 200, QStringLiteral("Back then")},
        {"refused", R"({"error":"gone"})", 404, std::nullopt},
        {"no note", R"([1])", 200, std::nullopt},
    };
    QByteArray body;
    int status = 200;
    env->server.route("POST", path, [&](const Request&) { return Response::json(body, status); });
    for (const auto& c : cases) {
      body = c.body;
      status = c.status;
      NoteVersionsController history(&env->client, nullptr, nullptr, QStringLiteral("n1"));
      // The outer optional tells whether the callback came, the inner one whether a body was
      // restored. A refused restore is thus an answer that holds nullopt.
      std::optional<std::optional<QString>> answer;
      history.restore(3, [&](std::optional<QString> restored) { answer = std::move(restored); });
      QVERIFY2(TestWait::until([&] { return answer.has_value(); }), c.name);
      QVERIFY2(*answer == c.restored, c.name);
    }
    // One request per case: a refused or unreadable restore is not sent again.
    QCOMPARE(env->server.requestsTo("POST", path).size(), 3);
  }

  void anAnswerAfterTheControllerWentIsDropped() {
    env->server.routeJson("GET", QStringLiteral("/api/notes/n1/versions"), R"([{"version":1}])");
    bool answered = false;
    {
      // The controller lives only for this block and goes while its request is still open. The
      // client belongs to `env` and outlives it.
      NoteVersionsController history(&env->client, nullptr, nullptr, QStringLiteral("n1"));
      history.load([&](QList<NoteVersion>, std::optional<QString>) { answered = true; });
    }
    // The request must have reached the server, or the silence checked below would prove nothing.
    QVERIFY(TestWait::until(
        [&] { return !env->server.requestsTo("GET", QStringLiteral("/api/notes/n1/versions")).isEmpty(); }));
    // Time for the answer to travel back and be dropped.
    TestWait::run(100);
    QVERIFY(!answered);
  }
};

QTEST_GUILESS_MAIN(TestNoteVersionsController)
#include "tst_note_versions_controller.moc"
