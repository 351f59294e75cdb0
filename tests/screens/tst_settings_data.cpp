// test-options: KEYRING WEBENGINE TIMEOUT 300 LIBS corvel_runner corvel_app_harness
// The settings' data and packs sections as the assembled app shows them: the tiles follow
// what the server says of its hosting, and each leads to its screen.
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "app/screens/settings/download_prepare_card.h"
#include "app/screens/settings/packs_settings_screen.h"
#include "app/screens/settings/restore_import_screen.h"
#include "app/screens/settings/settings_screen.h"
#include "app_env.h"
#include "platform/keychain_secret_store.h"
#include "support/test_wait.h"

namespace {
bool shown(QWidget* w) { return w && w->isVisibleTo(w->window()); }
}  // namespace

class TestSettingsData : public QObject {
  Q_OBJECT
  std::unique_ptr<KeychainSecretStore> _keychain;

  // The settings opened from the menu, as a user does, on the section `id`.
  static SettingsScreen* openSection(AppEnv& env, const QString& id) {
    env.menu(QStringLiteral("openSettings"));
    auto* settings = qobject_cast<SettingsScreen*>(env.nav()->top());
    if (!settings) return nullptr;
    settings->openSection(id);
    return settings;
  }
  // The app on `server`, its settings opened on "Your Data".
  static SettingsScreen* startOnData(AppEnv& env, Server& server) {
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.configure(server.http.baseUrl(), QStringLiteral("tok-data"));
    env.start();
    return openSection(env, QStringLiteral("data"));
  }
  static QWidget* body(AppEnv& env, SettingsScreen* settings, const QString& id) {
    QWidget* found = nullptr;
    (void)TestWait::until(
        [&] {
          found = settings->sectionBody(id);
          return found && found->isVisible();
        },
        5000);
    (void)env;
    return found;
  }

 private slots:
  void initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("corvel"));
    _keychain = std::make_unique<KeychainSecretStore>(QStringLiteral("corvel-test-settings-data"));
  }

  void theTilesFollowTheHosting_data() {
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("bucket");
    QTest::addColumn<bool>("toCloud");
    QTest::addColumn<bool>("toSelf");
    QTest::newRow("unknown") << QByteArray(R"({"version":"1.0"})") << false << false << false;
    QTest::newRow("self-hosted") << QByteArray(R"({"managed":false})") << true << true << false;
    QTest::newRow("cloud") << QByteArray(R"({"managed":true})") << false << false << true;
  }
  void theTilesFollowTheHosting() {
    QFETCH(QByteArray, version);
    QFETCH(bool, bucket);
    QFETCH(bool, toCloud);
    QFETCH(bool, toSelf);
    Server server;
    server.http.routeJson("GET", QStringLiteral("/version"), version);
    AppEnv env(_keychain.get());
    SettingsScreen* settings = startOnData(env, server);
    QVERIFY(settings);
    QWidget* data = body(env, settings, QStringLiteral("data"));
    QVERIFY(data);
    QTRY_VERIFY(!server.http.requestsTo(QStringLiteral("/version")).isEmpty());
    TestWait::run(50);
    QTRY_COMPARE(shown(data->findChild<QWidget*>(QStringLiteral("bucketTile"))), bucket);
    QTRY_COMPARE(shown(data->findChild<QWidget*>(QStringLiteral("moveToCloudTile"))), toCloud);
    QTRY_COMPARE(shown(data->findChild<QWidget*>(QStringLiteral("moveToSelfTile"))), toSelf);
    QCOMPARE(shown(data->findChild<QWidget*>(QStringLiteral("bucketTile"))), bucket);
    QVERIFY(shown(data->findChild<DownloadPrepareCard*>(QStringLiteral("backupCard"))));
    QVERIFY(shown(data->findChild<DownloadPrepareCard*>(QStringLiteral("exportCard"))));
  }

  void theTilesOpenTheirScreens() {
    Server server;
    server.http.routeJson("GET", QStringLiteral("/version"), R"({"managed":false})");
    server.http.routeJson("GET", QStringLiteral("/api/packs/catalog"), R"({"items":[]})");
    server.http.routeJson("GET", QStringLiteral("/api/packs"), R"({"items":[]})");
    AppEnv env(_keychain.get());
    SettingsScreen* settings = startOnData(env, server);
    QVERIFY(settings);
    QWidget* data = body(env, settings, QStringLiteral("data"));
    QVERIFY(data);
    QWidget* restore = data->findChild<QWidget*>(QStringLiteral("restoreTile"));
    QTest::mouseClick(restore, Qt::LeftButton);
    auto* screen = qobject_cast<RestoreImportScreen*>(env.nav()->top());
    QVERIFY(screen);
    QTRY_VERIFY(screen->isVisible());
    QVERIFY(screen->findChild<QPushButton*>(QStringLiteral("replaceButton"))->isEnabled());
    screen->close();
    QTRY_COMPARE(env.nav()->top(), static_cast<QWidget*>(settings));

    settings->openSection(QStringLiteral("packs"));
    QWidget* packs = body(env, settings, QStringLiteral("packs"));
    QVERIFY(packs);
    QWidget* tile = packs->findChild<QWidget*>(QStringLiteral("packsTile"));
    QTest::mouseClick(tile, Qt::LeftButton);
    auto* packsScreen = qobject_cast<PacksSettingsScreen*>(env.nav()->top());
    QVERIFY(packsScreen);
    QTRY_VERIFY(!server.http.requestsTo(QStringLiteral("/api/packs/catalog")).isEmpty());
    QCOMPARE(server.http.requestsTo(QStringLiteral("/api/packs/catalog")).first().header("authorization"),
             QByteArray("Bearer tok-data"));
  }
};

QTEST_MAIN(TestSettingsData)
#include "tst_settings_data.moc"
