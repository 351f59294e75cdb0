// test-options: WEBENGINE TIMEOUT 300 LIBS corvel_runner corvel_app_harness
// The site section of the settings as the assembled app shows it: reached from the menu
// bar's command and the section's tile, against a test server.
#include <QJsonObject>
#include <QtTest>

#include "app/screens/settings/profile_fields.h"
#include "app/screens/settings/settings_screen.h"
#include "app/screens/settings/settings_site_section.h"
#include "app/screens/settings/site_form_field.h"
#include "app/screens/settings/site_settings_screen.h"
#include "app/widgets/copy_field.h"
#include "app/widgets/themed_button.h"
#include "app_env.h"
#include "platform/memory_secret_store.h"

class TestSettingsSite : public QObject {
  Q_OBJECT
  MemorySecretStore _secrets;

  static void serve(Server& server) {
    auto& http = server.http;
    http.routeJson("GET", QStringLiteral("/api/site"), R"({"name":"Ada","tagline":"","avatar_url":"","socials":[{"kind":"mastodon","handle":"@ada@example.social"}]})");
    http.routeJson("PUT", QStringLiteral("/api/site"), "{}");
    http.routeJson("GET", QStringLiteral("/api/profile"), R"({"role":"Engineer","focus":"","projects":"","preferences":""})");
    http.routeJson("GET", QStringLiteral("/api/vhost"), R"({"name":"ada","host":"ada.corvel.site","fallback_host":"k7x2q.corvel.site"})");
    http.routeJson("GET", QStringLiteral("/api/domains"), R"({"domains":[]})");
    http.routeJson("GET", QStringLiteral("/api/email-address"), R"({"address":"in-4k2@in.corvel.cloud"})");
    http.routeJson("POST", QStringLiteral("/api/email-address/regenerate"), R"({"address":"in-9x1@in.corvel.cloud"})");
  }

 private slots:
  void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("corvel")); }

  void theSiteSectionEditsTheSiteAndKeepsTheInboxUnlessAsked() {
    Server server;
    serve(server);
    AppEnv env(&_secrets);
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.configure(server.http.baseUrl(), QStringLiteral("tok-site"));
    env.start();
    env.menu(QStringLiteral("openSettings"));
    auto* settings = qobject_cast<SettingsScreen*>(env.nav()->top());
    QVERIFY(settings);
    QWidget* tile = nullptr;
    QTRY_VERIFY((tile = settings->findChild<QWidget*>(QStringLiteral("settingsTile_site"))) && tile->isVisible());
    QTest::mouseClick(tile, Qt::LeftButton);
    SettingsSiteSection* section = nullptr;
    QTRY_VERIFY((section = qobject_cast<SettingsSiteSection*>(settings->sectionBody(QStringLiteral("site")))));
    QCOMPARE(settings->shownSection(), QStringLiteral("site"));
    QTRY_VERIFY(section->isVisible());

    // The inbox address, and a regeneration cancelled: nothing is sent.
    QTRY_VERIFY(section->inboxArea()->isVisible());
    QCOMPARE(section->inboxField()->value(), QStringLiteral("in-4k2@in.corvel.cloud"));
    section->regenerateButton()->click();
    QVERIFY(env.answer(false));
    TestWait::run(50);
    QCOMPARE(server.hits(QStringLiteral("/api/email-address/regenerate")), 0);

    // The profile and the address halves are there.
    auto* profile = section->findChild<ProfileFields*>();
    QTRY_VERIFY(!profile->isLoading());
    QCOMPARE(profile->roleField()->text(), QStringLiteral("Engineer"));
    const QList<SiteSettingsScreen*> panels = section->findChildren<SiteSettingsScreen*>();
    QCOMPARE(panels.size(), 2);
    SiteSettingsScreen* identity = panels[0]->section() == SiteSection::identity ? panels[0] : panels[1];
    QTRY_VERIFY(!identity->isLoading());

    // Save keeps what the server had besides the fields, and closes the settings.
    identity->taglineField()->setText(QStringLiteral("  Engines and notes "));
    QTest::mouseClick(identity->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(server.hits(QStringLiteral("/api/site")), 2);
    QTRY_COMPARE(env.nav()->depth(), 1);
    TestHttpServer::Request put;
    for (const auto& r : server.http.requestsTo(QStringLiteral("/api/site")))
      if (r.method == "PUT") put = r;
    QCOMPARE(put.body, QByteArray(R"({"name":"Ada","tagline":"Engines and notes","avatar_url":"",)"
                                  R"("socials":[{"kind":"mastodon","handle":"@ada@example.social"}]})"));
  }
};

CORVEL_APP_TEST_MAIN(TestSettingsSite)
#include "tst_settings_site.moc"
