// test-options: WEBENGINE TIMEOUT 300 LIBS corvel_runner corvel_app_harness
#include <QFile>
#include <QLineEdit>
#include <QtTest>

#include "app/screens/settings/settings_hosting_section.h"
#include "settings_env.h"
#include "support/shell_screenshots.h"

// The settings as the menu opens them: which sections they list, and which layout the
// window's width gives.
class TestSettingsFrame : public QObject {
  Q_OBJECT
  MemorySecretStore _secrets;

  // Keeps the order in which visibleSections() returns the sections. The callers compare the
  // result with a whole QStringList, so a section in the wrong place fails just like an absent
  // one.
  static QStringList ids(const SettingsScreen* s) {
    QStringList out;
    for (const auto& section : s->visibleSections()) out << section.id;
    return out;
  }

 private slots:
  // Starts with no server configured, so the list holds general and hosting and no tile for
  // devices. The test then types an address and a token into the hosting section, as a user would,
  // and expects the screen already open to list the new sections without being reopened.
  void sectionsFollowTheConnection() {
    SettingsServer server;
    AppEnv env(&_secrets);
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.start();
    env.window->resize(1100, 800);
    SettingsScreen* settings = SettingsUi::open(env);
    QVERIFY(settings);
    QCOMPARE(ids(settings), (QStringList{"general", "hosting"}));
    QVERIFY(!settings->findChild<QWidget*>(QStringLiteral("settingsTile_devices")));

    // Connecting from the hosting section lists the six server sections at once.
    QVERIFY(SettingsUi::openSection(settings, QStringLiteral("hosting")));
    auto* hosting = qobject_cast<SettingsHostingSection*>(settings->sectionBody(QStringLiteral("hosting")));
    QVERIFY(hosting);
    QCOMPARE(hosting->panel(), QStringLiteral("choice"));
    QTest::mouseClick(SettingsUi::find(hosting, QStringLiteral("segmentOwnDaemon")), Qt::LeftButton);
    // The field belongs to the panel that follows the choice, so the test polls for it instead of
    // expecting it straight after the click.
    QTRY_VERIFY(SettingsUi::find<QLineEdit>(hosting, QStringLiteral("baseUrlField")));
    QCOMPARE(env.prefs.getString(QStringLiteral("corvel.hostingMode")), std::optional<QString>("ownDaemon"));
    hosting->baseUrlField()->setText(server.http.baseUrl());
    hosting->tokenField()->setText(QStringLiteral("device-token"));
    QVERIFY(SettingsUi::click(hosting, QStringLiteral("saveConnectionButton")));
    QTRY_COMPARE(ids(settings),
                 (QStringList{"general", "hosting", "site", "data", "packs", "devices", "agents", "search"}));
    QTRY_VERIFY(settings->findChild<QWidget*>(QStringLiteral("settingsTile_devices")));
    // The list grew around the open section, and that must not move the user off the page where
    // the connection was just saved.
    QCOMPARE(settings->shownSection(), QStringLiteral("hosting"));
  }

  void layoutFollowsTheWindowWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wide");
    // The two rows sit on either side of the breakpoint: 760 still counts as wide, and one pixel
    // less gives the phone layout.
    QTest::newRow("760 is wide") << 760 << true;
    QTest::newRow("759 is phone") << 759 << false;
  }
  void layoutFollowsTheWindowWidth() {
    QFETCH(int, width);
    QFETCH(bool, wide);
    AppEnv env(&_secrets);
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.start();
    // The runner's window keeps desktop sizes; the phone layout is for narrower hosts.
    env.window->setMinimumSize(0, 0);
    env.window->resize(width, 700);
    // A window system may apply a resize late or adjust it. Waiting for the exact width makes sure
    // the row tests its own number.
    QTRY_COMPARE(env.window->width(), width);
    SettingsScreen* settings = SettingsUi::open(env);
    QVERIFY(settings);
    QTRY_COMPARE(settings->wide(), wide);
    // The sidebar and the phone list exclude each other: at 760 only the sidebar shows, at 759
    // only the list.
    QCOMPARE(settings->findChild<QWidget*>(QStringLiteral("settingsSidebar"))->isVisible(), wide);
    QCOMPARE(settings->findChild<QWidget*>(QStringLiteral("settingsPhoneList"))->isVisible(), !wide);
  }

  // Goes from 1000 to 700 pixels and back with the hosting page open. The page has to stay
  // selected in both layouts, and its widget has to move between them instead of being built
  // again.
  void theOpenPageStaysAcrossTheBreakpoint() {
    AppEnv env(&_secrets);
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.start();
    env.window->setMinimumSize(0, 0);
    env.window->resize(1000, 700);
    SettingsScreen* settings = SettingsUi::open(env);
    QVERIFY(settings);
    QVERIFY(SettingsUi::openSection(settings, QStringLiteral("hosting")));
    QWidget* body = settings->sectionBody(QStringLiteral("hosting"));
    auto* field = body->findChild<QLineEdit*>(QStringLiteral("baseUrlField"));
    // This text is never saved, so it lives only in this QLineEdit. Finding it again at the end
    // shows that the page was not rebuilt on the way.
    field->setText(QStringLiteral("typed, not saved"));

    env.window->resize(700, 700);
    QTRY_VERIFY(!settings->wide());
    QCOMPARE(settings->phonePage(), std::optional<QString>(QStringLiteral("hosting")));
    QTRY_VERIFY(body->isVisible());
    // Compares pointers, not contents: a new body that looked the same would fail here.
    QCOMPARE(settings->sectionBody(QStringLiteral("hosting")), body);

    env.window->resize(1000, 700);
    QTRY_VERIFY(settings->wide());
    QCOMPARE(settings->shownSection(), QStringLiteral("hosting"));
    QTRY_VERIFY(body->isVisible());
    QCOMPARE(field->text(), QStringLiteral("typed, not saved"));
  }

  void screenshotOfTheWideSettingsWithALibrary() {
    SettingsServer server;
    server.tokens = QJsonArray{QJsonObject{{"id", 1}, {"label", "This laptop"}, {"scope", "write"},
                                           {"current", true}, {"kind", "device"}}};
    AppEnv env(&_secrets);
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.configure(server.http.baseUrl(), QStringLiteral("device-token"));
    env.start();
    env.window->resize(1200, 860);
    SettingsScreen* settings = SettingsUi::open(env);
    QVERIFY(settings);
    QVERIFY(SettingsUi::openSection(settings, QStringLiteral("hosting")));
    auto* hosting = qobject_cast<SettingsHostingSection*>(settings->sectionBody(QStringLiteral("hosting")));
    QTRY_COMPARE(hosting->panel(), QStringLiteral("selfHosted"));
    QTRY_VERIFY(hosting->findChild<QWidget*>(QStringLiteral("library_") + server.http.baseUrl().mid(7)));
    TestWait::run(300);
    inBothThemes([&](const QString& theme) {
      TestWait::run(50);
      // Inside the lambda QVERIFY returns from the lambda alone. The failure is still recorded,
      // but the test method itself goes on.
      QVERIFY(QFile::exists(saveScreenshot(settings, QStringLiteral("settings-wide-connected-") + theme)));
    });
  }
};

CORVEL_APP_TEST_MAIN(TestSettingsFrame)
#include "tst_settings_frame.moc"
