/*
 * Checks how the app's look is kept in three places: the process-wide value, the preferences file
 * and the server. A local choice goes into the value and the file and is then pushed if syncing
 * allows it; a pull goes the other way and writes only when the look differs. The value is a
 * singleton that outlives each test, while the server and the file are new every time. Tests
 * therefore compare with the value they find, or set their own first, and the one that checks the
 * starting value has to run first.
 */
#include <QtTest>

#include "app/api/network_access.h"
#include "app/models/builtin_appearances.h"
#include "app/services/app_prefs.h"
#include "app/state/app_appearance.h"
#include "app/util/json_text.h"
#include "state/delayed_route.h"
#include "support/api_test_env.h"
#include "support/test_wait.h"

namespace {

// Dereferenced without a check, so the id must be that of a built-in look.
AppearanceSpec builtin(const char* id) { return *builtinById(QString::fromLatin1(id)); }

// The marker keeps a file that cannot be opened apart from one that is empty.
QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

class TestAppAppearance : public QObject {
  Q_OBJECT
  std::unique_ptr<ApiTestEnv> _env;
  // A reference to the one instance in the process: what one test sets is still there when the
  // next begins.
  AppAppearance& appearance = AppAppearance::instance();

  KeyValueStore& prefs() { return _env->prefs; }
  // Opens a second store on the same file, so it shows what has reached the disk and not what the
  // first store holds in memory.
  std::optional<QString> stored() { return KeyValueStore(prefs().filePath()).getString("corvel.appearance"); }
  // Sets what the next pull gets; the delay leaves room for a local change between the request and
  // its answer.
  void serverHas(const QByteArray& body, int status = 200, int delayMs = 0) {
    routeJsonAfter(_env->server, "GET", "/api/settings/appearance", body, status, delayMs);
  }

 private slots:
  // Sends Qt's standard paths to test locations, away from the user's real settings.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // PUT is answered with success by default, so only tests about a failing push need a route of
  // their own. The preferences are loaded anew from this test's store, as they too are set through
  // static calls.
  void init() {
    _env = std::make_unique<ApiTestEnv>();
    _env->server.routeJson("PUT", "/api/settings/appearance", "{}");
    AppPrefs::load(prefs());
    appearance.load(prefs());
  }

  // Runs first: the process-wide value has not been touched yet.
  void firstStartStoresNothing() {
    // With nothing stored the look is charcoal, and loading it must not write that default to the
    // file.
    QCOMPARE(appearance.value().id(), QStringLiteral("charcoal"));
    QVERIFY(!prefs().contains("corvel.appearance"));
  }

  // Only the exact text "light" is carried over, to the paper look. "dark" writes nothing, and
  // "Light" with a capital is not recognised.
  void olderThemeSetting_data() {
    QTest::addColumn<QString>("themeMode");
    QTest::addColumn<bool>("written");
    QTest::newRow("light") << "light" << true;
    QTest::newRow("dark") << "dark" << false;
    QTest::newRow("Light") << "Light" << false;
  }
  void olderThemeSetting() {
    QFETCH(QString, themeMode);
    QFETCH(bool, written);
    // For rows that carry nothing over, the look has to stay as it was. An earlier row may have
    // left paper there, so the present id is read, not assumed.
    const QString id = written ? QStringLiteral("paper") : appearance.value().id();
    prefs().setString("corvel.themeMode", themeMode);
    appearance.load(prefs());
    QCOMPARE(appearance.value().id(), id);
    QCOMPARE(stored(), written ? std::optional<QString>(builtin("paper").encode()) : std::nullopt);
    // Once migrated the older key is never consulted again.
    prefs().setString("corvel.themeMode", "dark");
    appearance.load(prefs());
    QCOMPARE(appearance.value().id(), id);
  }

  void olderStoredFormLoadsAsIs() {
    prefs().setString("corvel.appearance", "forest|dark|1");
    // The text must be on disk before the load, since stored() reads the file afresh.
    QVERIFY(prefs().sync());
    appearance.load(prefs());
    QCOMPARE(appearance.value().id(), QStringLiteral("forest"));
    // Loading understands the older form but does not rewrite it in the new one.
    QCOMPARE(stored(), std::optional<QString>("forest|dark|1"));
  }

  // All three conditions are needed for a push. Each row after the first takes away just one, so a
  // failure points at the check that is missing.
  void setSendsOnlyWhenAllowed_data() {
    QTest::addColumn<bool>("withClient");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("syncOn");
    QTest::addColumn<bool>("sent");
    QTest::newRow("all on") << true << true << true << true;
    QTest::newRow("sync off") << true << true << false << false;
    QTest::newRow("not configured") << true << false << true << false;
    QTest::newRow("no client") << false << true << true << false;
  }
  void setSendsOnlyWhenAllowed() {
    QFETCH(bool, withClient);
    QFETCH(bool, configured);
    QFETCH(bool, syncOn);
    QFETCH(bool, sent);
    AppPrefs::setSyncAppearance(syncOn);
    // Saving an empty address and token leaves the client in place but not configured.
    if (!configured) finish(_env->client.saveConfig(QString(), QString()));
    const AppearanceSpec chosen = builtin("notebook").asCustom().copyWith({.radius = 12});
    QSignalSpy spy(&appearance, &ObservableBase::changed);
    QVERIFY(finish(appearance.set(chosen, withClient ? &_env->client : nullptr)));
    // The local part is the same in every row: one signal, the new value and the stored text,
    // whether or not anything is sent.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(appearance.value().encode(), chosen.encode());
    QCOMPARE(stored(), std::optional<QString>(chosen.encode()));
    const auto puts = _env->server.requestsTo("/api/settings/appearance");
    QCOMPARE(puts.size(), sent ? 1 : 0);
    // The server gets exactly the text that is stored locally.
    if (sent) QCOMPARE(QString::fromUtf8(puts[0].body), chosen.encode());
  }

  // A push still under way when the network manager goes, as at the app's exit, ends as
  // not sent: the request's promise is dropped unanswered.
  void pushDroppedWithTheNetworkEndsAsFailed() {
    AppPrefs::setSyncAppearance(true);
    TestHttpServer::Response never;
    // The server takes the request and gives no answer, so the push stays open until the network
    // manager goes.
    never.hang = true;
    _env->server.route("PUT", "/api/settings/appearance", [never](const TestHttpServer::Request&) { return never; });
    // setReporting() is used because its future tells how the push ended, which set() does not.
    QFuture<AppAppearance::Push> push = appearance.setReporting(builtin("dune"), &_env->client);
    // Without this wait the manager could be deleted before the request had gone out, and nothing
    // would be under way.
    QVERIFY(TestWait::until([&] { return !_env->server.requestsTo("/api/settings/appearance").isEmpty(); }));
    delete NetworkAccess::manager();
    QVERIFY(TestWait::until([&] { return push.isFinished(); }));
    // The order matters: a cancelled future may hold no result, so result() is read only when it
    // was not cancelled.
    QVERIFY(push.isCanceled() || push.result() == AppAppearance::Push::failed);
    QCOMPARE(appearance.value().id(), QStringLiteral("dune"));
  }

  void failedPushKeepsTheLocalChoice() {
    _env->server.routeJson("PUT", "/api/settings/appearance", "{\"error\":\"no\"}", 500);
    // A push answered with 500 does not fail the future of set(). The choice is already made
    // locally, and the caller sees no error.
    QVERIFY(failureOf(appearance.set(builtin("ink"), &_env->client)) == nullptr);
    QCOMPARE(appearance.value().id(), QStringLiteral("ink"));
    QCOMPARE(stored(), std::optional<QString>(builtin("ink").encode()));
  }

  void pullOfTheSameLookWritesNothing() {
    // Without a client the look is stored but not pushed, so the single request counted below is
    // the pull's.
    QVERIFY(finish(appearance.set(builtin("midnight"))));
    // The file's bytes are compared later, so even a rewrite with the same meaning would be
    // noticed.
    const QByteArray before = fileBytes(prefs().filePath());
    // Same look: keys in another order, 720 for 720.0, lower-case digits, an extra key.
    serverHas("{\"radius\":7,\"noteWidth\":720,\"letterSpacing\":0,\"scale\":1,\"lineHeight\":1.55,\n      \"paragraphSpacing\":0.55,\"codeFont\":\"mono\",\"headingFont\":\"body\",\"contentFont\":\"mono\",\n      \"chromeFont\":\"system\",\"colors\":{\"outline\":\"#2a3354\",\"muted\":\"#8b97b8\",\"foreground\":\"#e8eeff\",\n      \"accent\":\"#a8c4ff\",\"primary\":\"#7aa2ff\",\"surfaceElevated\":\"#1c2540\",\"surface\":\"#151b30\",\n      \"background\":\"#0b1020\"},\"brightness\":\"dark\",\"name\":\"Midnight\",\"id\":\"midnight\",\"extra\":true}");
    QSignalSpy spy(&appearance, &ObservableBase::changed);
    QVERIFY(finish(appearance.pullFromDaemon(_env->client)));
    // Shows that the server was really asked; otherwise the silence checked next would prove
    // nothing.
    QCOMPARE(_env->server.requestsTo("/api/settings/appearance").size(), 1);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(fileBytes(prefs().filePath()), before);
  }

  void pullAdoptsADifferentLook() {
    // An id alone is enough: the rest is filled in from the built-in look of that name.
    serverHas("{\"id\":\"snow\"}");
    QSignalSpy spy(&appearance, &ObservableBase::changed);
    QVERIFY(finish(appearance.pullFromDaemon(_env->client)));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(appearance.value().encode(), builtin("snow").encode());
    QCOMPARE(stored(), std::optional<QString>(builtin("snow").encode()));
  }

  void pullThatChangesNothing_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("syncOn");
    QTest::addColumn<bool>("asked");
    QTest::newRow("empty map") << QByteArray("{}") << 200 << true << true;
    QTest::newRow("server error") << QByteArray("{\"error\":\"x\"}") << 500 << true << true;
    QTest::newRow("refused token") << QByteArray("{}") << 401 << true << true;
    QTest::newRow("not an object") << QByteArray("[\"snow\"]") << 200 << true << true;
    // The server holds a look that would be adopted, so only the sync switch can keep it out, and
    // it does so before any request.
    QTest::newRow("sync off") << QByteArray("{\"id\":\"snow\"}") << 200 << false << false;
  }
  void pullThatChangesNothing() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(bool, syncOn);
    QFETCH(bool, asked);
    AppPrefs::setSyncAppearance(syncOn);
    serverHas(answer, status);
    const QString before = appearance.value().encode();
    QVERIFY(finish(appearance.pullFromDaemon(_env->client)));
    QCOMPARE(appearance.value().encode(), before);
    // The value may come from an earlier test, but this test's store is new. A pull that brings
    // nothing must not write the value into it.
    QVERIFY(!prefs().contains("corvel.appearance"));
    QCOMPARE(_env->server.requestsTo("/api/settings/appearance").size(), asked ? 1 : 0);
  }

  void pullOlderThanALocalChoiceIsDropped() {
    // The answer comes after 300 ms and the local choice after about 50, so quill is set while
    // dune is still on its way.
    serverHas("{\"id\":\"dune\"}", 200, 300);
    QFuture<void> pull = appearance.pullFromDaemon(_env->client);
    TestWait::run(50);
    QVERIFY(finish(appearance.set(builtin("quill"))));
    // The pull is waited for to its end, so the check that follows sees the state after the late
    // answer has arrived. The newer local choice must win.
    QVERIFY(finish(pull));
    QCOMPARE(appearance.value().id(), QStringLiteral("quill"));
  }
};

QTEST_GUILESS_MAIN(TestAppAppearance)
#include "tst_app_appearance.moc"
