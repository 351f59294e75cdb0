// The agents' profile as the server holds it, without a widget.
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include "app/state/agent_profile_controller.h"
#include "support/api_test_env.h"

// The rule under test is that a profile must be loaded before it can be saved, so that a failed
// load never leads to the server's copy being overwritten.
class TestAgentProfileController : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;
  std::unique_ptr<AgentProfileController> profile;

 private slots:
  void init() {
    env = std::make_unique<ApiTestEnv>();
    profile = std::make_unique<AgentProfileController>(&env->client);
  }
  // The controller holds a pointer to env's client and therefore goes first.
  void cleanup() {
    profile.reset();
    env.reset();
  }

  void aLoadGivesTheProfileOrSaysWhyNot_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("parts");  // empty: no profile
    QTest::addColumn<QString>("error");
    QTest::newRow("whole") << QByteArray(R"({"role":"Engineer","focus":"Notes","projects":"Corvel","preferences":"Short"})")
                           << 200 << QStringList{"Engineer", "Notes", "Corvel", "Short"} << "";
    // A number and a boolean are turned into text, 3 into "3" and true into "true", while null and
    // a missing key both give an empty part.
    QTest::newRow("parts missing or not texts") << QByteArray(R"({"role":null,"focus":3,"projects":true})") << 200
                                                << QStringList{"", "3", "true", ""} << "";
    // The 401 has its own text, another error status shows the server's error, and a body that is
    // not an object falls back to a general message.
    QTest::newRow("unauthorized") << QByteArray("{}") << 401 << QStringList{}
                                  << "Unauthorized — this token cannot read the profile.";
    QTest::newRow("refused") << QByteArray(R"({"error":"profile store down"})") << 503 << QStringList{}
                             << "profile store down";
    QTest::newRow("not an object") << QByteArray("[]") << 200 << QStringList{} << "Could not load your profile.";
  }
  void aLoadGivesTheProfileOrSaysWhyNot() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QStringList, parts);
    QFETCH(QString, error);
    env->server.routeJson("GET", QStringLiteral("/api/profile"), answer, status);
    // Collects what the signal hands over, so the test sees both the profile and how often it was
    // announced: once on success, not at all on failure.
    QList<AgentProfile> loaded;
    connect(profile.get(), &AgentProfileController::profileLoaded, this, [&](const AgentProfile& p) { loaded << p; });
    profile->load();
    // Set by load() itself, before the event loop has run, so the wait on the next line cannot
    // pass too early.
    QVERIFY(profile->loading());
    QTRY_VERIFY(!profile->loading());
    QCOMPARE(profile->loadError(), error);
    QCOMPARE(profile->loaded(), !parts.isEmpty());
    QCOMPARE(loaded.size(), parts.isEmpty() ? 0 : 1);
    if (!parts.isEmpty()) {
      const AgentProfile& got = loaded.first();
      QCOMPARE((QStringList{got.role, got.focus, got.projects, got.preferences}), parts);
    }
    // Without the server's profile nothing is sent over it.
    QCOMPARE(profile->save(AgentProfile{"a", "b", "c", "d"}), !parts.isEmpty());
  }

  void aSaveSendsTheTrimmedProfile() {
    // An empty object is a valid profile with four empty parts. It counts as loaded and so allows
    // the save below.
    env->server.routeJson("GET", QStringLiteral("/api/profile"), "{}");
    int puts = 0;
    env->server.route("PUT", QStringLiteral("/api/profile"), [&](const TestHttpServer::Request&) {
      // The first PUT succeeds and the second is answered with 500, so one test covers both
      // outcomes.
      return ++puts == 1 ? TestHttpServer::Response::json(QByteArray("{}"))
                         : TestHttpServer::Response::json(QByteArray(R"({"error":"x"})"), 500);
    });
    profile->load();
    QTRY_VERIFY(profile->loaded());
    // Spaces and line breaks at the ends are cut, and a part made only of spaces is sent as an
    // empty text.
    QVERIFY(profile->save(AgentProfile{" Engineer ", "Notes\n", "", "  "}));
    QVERIFY(profile->saving());
    QVERIFY(!profile->save(AgentProfile{}));  // one at a time
    QTRY_VERIFY(!profile->saving());
    QCOMPARE(profile->status(), QStringLiteral("Saved. Agents see this on their next connection."));
    const QJsonObject sent = env->server.requestsTo("PUT", QStringLiteral("/api/profile")).first().json().toObject();
    // Compared as JSON objects, so the order of the keys does not matter. All four keys are sent,
    // the empty ones too.
    QCOMPARE(sent, (QJsonObject{{"role", "Engineer"}, {"focus", "Notes"}, {"projects", ""}, {"preferences", ""}}));
    QVERIFY(profile->save(AgentProfile{"Engineer", "", "", ""}));
    // Starting a save clears the message of the last one, so "Saved" is not left standing while a
    // new save runs.
    QVERIFY(profile->status().isEmpty());
    QTRY_VERIFY(!profile->saving());
    // The server's error "x" is not shown here; a failed save has one fixed text.
    QCOMPARE(profile->status(), QStringLiteral("Could not save. Check your daemon connection."));
  }
};

QTEST_GUILESS_MAIN(TestAgentProfileController)
#include "tst_agent_profile_controller.moc"
