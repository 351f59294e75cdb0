// test-options: WEBENGINE TIMEOUT 300 LIBS corvel_runner corvel_app_harness
// The site section of the settings as the assembled app shows it: reached from the menu
// bar's command and the section's tile, against a test server.
#include <QApplication>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "settings_env.h"
#include "app/screens/settings/profile_fields.h"
#include "app/screens/settings/settings_screen.h"
#include "app/screens/settings/settings_site_section.h"
#include "app/widgets/themed_button.h"
#include "app/screens/settings/site_address_panel.h"
#include "app/screens/settings/site_form_field.h"
#include "app/screens/settings/site_settings_screen.h"
#include "app/widgets/copy_field.h"
#include "app_env.h"
#include "platform/memory_secret_store.h"

// Each test registers its routes, creates an AppEnv and lets openSite() click its way to the
// section, then drives the widgets and checks both what they show and what the server recorded.
// The routes have to stand before openSite(), which starts the app and opens the page that reads
// them. One test works with fixed answers and covers the inbox and the identity form. The other
// keeps a small server state in local variables, so that a claimed address or an added domain
// shows up in the next read.
class TestSettingsSite : public QObject {
  Q_OBJECT
  MemorySecretStore _secrets;

  // Gives every route a fixed answer, so a PUT here never changes what a later GET returns. A test
  // that needs changing answers registers its own handlers before calling this, because the
  // earlier route wins.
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

  // The app on `server`, its settings opened from the menu and the site section from its
  // tile, as a user does; `section` stays null when it did not show.
  static void openSite(AppEnv& env, Server& server, SettingsScreen*& settings, SettingsSiteSection*& section,
                       const QSize& window = {}) {
    // The preference, the address and the token are in place before start(), so the app comes up
    // with them instead of being connected afterwards.
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.configure(server.http.baseUrl(), QStringLiteral("tok-site"));
    env.start();
    if (window.isValid()) env.window->resize(window);
    env.menu(QStringLiteral("openSettings"));
    settings = qobject_cast<SettingsScreen*>(env.nav()->top());
    // A failed check returns from this helper only, not from the test. That is why each caller
    // checks `section` again before using it.
    QVERIFY(settings);
    QWidget* tile = nullptr;
    // The tile may not exist at the first poll, so each round looks it up again, and the && keeps
    // isVisible() from being called on null.
    QTRY_VERIFY((tile = settings->findChild<QWidget*>(QStringLiteral("settingsTile_site"))) && tile->isVisible());
    QTest::mouseClick(tile, Qt::LeftButton);
    // Polls into a local pointer and hands it to `section` only once the body is visible. If a
    // wait runs out, the caller still holds null.
    SettingsSiteSection* shown = nullptr;
    QTRY_VERIFY((shown = qobject_cast<SettingsSiteSection*>(settings->sectionBody(QStringLiteral("site")))));
    QTRY_VERIFY(shown->isVisible());
    section = shown;
  }

 private slots:
  // Qt Test runs this once before the first test, so the name is set before any AppEnv exists.
  void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("corvel")); }

  // Walks through the inbox address first and the identity form last, because a successful save
  // closes the settings and takes the section with it.
  void theSiteSectionEditsTheSiteAndKeepsTheInboxUnlessAsked() {
    Server server;
    serve(server);
    AppEnv env(&_secrets);
    SettingsScreen* settings = nullptr;
    SettingsSiteSection* section = nullptr;
    openSite(env, server, settings, section);
    QVERIFY(section);
    QCOMPARE(settings->shownSection(), QStringLiteral("site"));

    // The inbox address, and a regeneration cancelled: nothing is sent.
    QTRY_VERIFY(section->inboxArea()->isVisible());
    QCOMPARE(section->inboxField()->value(), QStringLiteral("in-4k2@in.corvel.cloud"));
    section->regenerateButton()->click();
    QVERIFY(env.answer(false));
    // A request sent by mistake would arrive only after the event loop has run. Without this pause
    // a count of 0 would prove nothing.
    TestWait::run(50);
    QCOMPARE(server.hits(QStringLiteral("/api/email-address/regenerate")), 0);
    // Return confirms it.
    section->regenerateButton()->click();
    QVERIFY(env.answer(true));
    QTRY_COMPARE(server.hits(QStringLiteral("/api/email-address/regenerate")), 1);

    // The profile and the address halves are there.
    auto* profile = section->findChild<ProfileFields*>();
    QTRY_VERIFY(!profile->isLoading());
    QCOMPARE(profile->roleField()->text(), QStringLiteral("Engineer"));
    // The section holds one panel for the identity and one for the address. The next line picks by
    // section(), so the test does not depend on the order of the children.
    const QList<SiteSettingsScreen*> panels = section->findChildren<SiteSettingsScreen*>();
    QCOMPARE(panels.size(), 2);
    SiteSettingsScreen* identity = panels[0]->section() == SiteSection::identity ? panels[0] : panels[1];
    QTRY_VERIFY(!identity->isLoading());

    // Save keeps what the server had besides the fields, and closes the settings.
    identity->taglineField()->setText(QStringLiteral("  Engines and notes "));
    QTest::mouseClick(identity->saveButton(), Qt::LeftButton);
    // hits() counts the path for both methods: one GET that filled the form and one PUT from Save
    // make 2.
    QTRY_COMPARE(server.hits(QStringLiteral("/api/site")), 2);
    QTRY_COMPARE(env.nav()->depth(), 1);
    TestHttpServer::Request put;
    // Keeps the last PUT. If there were none, `put` would stay empty and the comparison of the
    // body would fail.
    for (const auto& r : server.http.requestsTo(QStringLiteral("/api/site")))
      if (r.method == "PUT") put = r;
    // The bytes are compared, so the order of the keys counts too. The tagline was typed with
    // spaces at both ends and arrives without them, while the socials, which the test never
    // touched, come back as loaded.
    QCOMPARE(put.body, QByteArray(R"({"name":"Ada","tagline":"Engines and notes","avatar_url":"",)"
                                  R"("socials":[{"kind":"mastodon","handle":"@ada@example.social"}]})"));
  }

  // The profile saved, an address claimed and a domain added, in the section as shown:
  // after "Claim" the keyboard stays in the address row and the page where it was.
  void theProfileTheAddressAndTheDomainsAreSaved() {
    Server server;
    auto& http = server.http;
    http.routeJson("PUT", QStringLiteral("/api/profile"), "{}");
    // `held` is the server's memory of the address: the POST handler writes it and the GET handler
    // builds the host from it, so "adalove" is read back as adalove.corvel.site. The handlers
    // capture it by reference. The app is declared later and is therefore destroyed first.
    QString held = QStringLiteral("ada");
    http.route("GET", QStringLiteral("/api/vhost"), [&](const TestHttpServer::Request&) {
      return TestHttpServer::Response::json(
          QJsonObject{{"name", held}, {"host", held + ".corvel.site"}, {"fallback_host", "k7x2q.corvel.site"}});
    });
    http.routeJson("GET", QStringLiteral("/api/vhost/check"), R"({"available":true})");
    http.route("POST", QStringLiteral("/api/vhost"), [&](const TestHttpServer::Request& r) {
      held = r.json().toObject().value("name").toString();
      return TestHttpServer::Response::json(QByteArray("{}"));
    });
    QStringList listed;
    http.route("GET", QStringLiteral("/api/domains"), [&](const TestHttpServer::Request&) {
      QJsonArray list;
      for (const QString& d : listed) list.append(QJsonObject{{"domain", d}});
      return TestHttpServer::Response::json(QJsonObject{{"domains", list}});
    });
    http.route("POST", QStringLiteral("/api/domains"), [&](const TestHttpServer::Request& r) {
      listed << r.json().toObject().value("domain").toString();
      return TestHttpServer::Response::json(QByteArray("{}"));
    });
    // Empties the whole list whatever domain is named, which is enough here because the test adds
    // just one.
    http.route("DELETE", QStringLiteral("/api/domains"), [&](const TestHttpServer::Request&) {
      listed.clear();
      return TestHttpServer::Response::json(QByteArray("{}"));
    });
    serve(server);  // the routes above come first
    AppEnv env(&_secrets);
    SettingsScreen* settings = nullptr;
    SettingsSiteSection* section = nullptr;
    // The smallest window leaves the page the least room, which gives the check of the scroll
    // position below something to catch.
    openSite(env, server, settings, section, QSize(MainWindow::kMinWidth, MainWindow::kMinHeight));
    QVERIFY(section);

    // The profile.
    auto* profile = section->findChild<ProfileFields*>();
    QTRY_VERIFY(!profile->isLoading());
    profile->roleField()->setText(QStringLiteral(" Engineer and writer "));
    QTest::mouseClick(profile->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(profile->statusText(), QStringLiteral("Saved. Agents see this on their next connection."));
    QJsonObject sent;
    for (const auto& r : http.requestsTo(QStringLiteral("/api/profile")))
      if (r.method == "PUT") sent = r.json().toObject();
    QCOMPARE(sent.value("role").toString(), QStringLiteral("Engineer and writer"));

    // The address.
    SiteAddressPanel* panel = section->findChild<SiteAddressPanel*>();
    QVERIFY(panel);
    // The two halves load separately, and a late answer could still change the layout, so both
    // have to be in before anything is scrolled.
    QTRY_VERIFY(panel->addressLoaded() && panel->domainsLoaded());
    QScrollArea* scroll = nullptr;
    // Climbs from the panel to the nearest scroll area around it and ends with null at the top of
    // the tree if there is none.
    for (QWidget* p = panel; p && !scroll; p = p->parentWidget()) scroll = qobject_cast<QScrollArea*>(p);
    QVERIFY(scroll);
    scroll->ensureWidgetVisible(panel->claimButton(), 0, 0);
    QLineEdit* line = panel->addressField()->line();
    line->setFocus();
    // With everything selected, the typed text replaces what the field holds, so the name checked
    // and claimed is exactly "adalove".
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("adalove"));
    QTRY_VERIFY(panel->claimButton()->isEnabled());
    // Read after the typing and just before the click, since focus and typing may scroll the page
    // themselves. Only what the claim does is measured.
    const int at = scroll->verticalScrollBar()->value();
    QTest::mouseClick(panel->claimButton(), Qt::LeftButton);
    QTRY_COMPARE(SettingsUi::lastNotice(env), QStringLiteral("Your address is now adalove.corvel.site"));
    QTRY_COMPARE(panel->addressName(), QStringLiteral("adalove"));
    QTRY_VERIFY(!panel->claiming());
    QWidget* focused = QApplication::focusWidget();
    // Qt passes the focus on when the widget that has it is disabled. The line, the button or no
    // focus at all are fine; a jump to another field is not, and the message then names the widget
    // that got it.
    QVERIFY2(focused == line || focused == panel->claimButton() || !focused,
             focused ? qPrintable(focused->objectName() + QLatin1Char(' ') + focused->metaObject()->className()) : "");
    QVERIFY(!panel->newDomainField()->line()->hasFocus());
    QCOMPARE(scroll->verticalScrollBar()->value(), at);

    // A domain.
    panel->newDomainField()->setText(QStringLiteral("blog.example.com"));
    QTest::mouseClick(panel->addButton(), Qt::LeftButton);
    // The cast gives both sides the type int, which QCOMPARE needs.
    QTRY_COMPARE(int(panel->domains().size()), 1);
    QTRY_VERIFY(!panel->domainBusy());
    QCOMPARE(listed, QStringList{QStringLiteral("blog.example.com")});
    QTRY_COMPARE(panel->findChildren<QWidget*>(QStringLiteral("domainCard")).size(), 1);

    // Its removal, confirmed with Return.
    auto* bin = panel->findChild<QAbstractButton*>(QStringLiteral("domainRemove"));
    QVERIFY(bin);
    bin->click();
    QVERIFY(SettingsUi::dialogText(SettingsUi::dialog(env)).contains(QStringLiteral("Remove blog.example.com?")));
    QVERIFY(env.answer(true));
    // `listed` changes only in the server's handlers, so an empty list shows that the DELETE
    // really arrived.
    QTRY_VERIFY(listed.isEmpty());
  }
};

CORVEL_APP_TEST_MAIN(TestSettingsSite)
#include "tst_settings_site.moc"
