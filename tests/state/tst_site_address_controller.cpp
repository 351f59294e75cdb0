// The site's address and custom domains as the server has them, without a widget.
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include "app/state/site_address_controller.h"
#include "support/api_test_env.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

// Plays the server's side of the site settings: the claimed name at /api/vhost, its availability
// check, and the list of custom domains. Tests set their routes first and then call startSite(),
// which sends both loads; from then on typed names, claims and domain changes go through the
// controller. Several routes keep state in captured locals, so a reload shows what an earlier POST
// or DELETE did. User messages arrive as notice and are gathered in order in one list, while
// loaded, busy and claiming flags tell when a step has finished.
class TestSiteAddressController : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;
  // Uses env's client, so cleanup() resets it first.
  std::unique_ptr<SiteAddressController> site;
  QStringList notices;

  QList<Request> to(const QByteArray& method, const QString& path) const { return env->server.requestsTo(method, path); }
  // A controller with both loads done (or failed).
  void startSite() {
    // The routes have to be in place by now, because start() sends its requests at once.
    site = std::make_unique<SiteAddressController>(&env->client);
    // Connected before start(), so a notice raised by the loads themselves would be gathered too.
    connect(site.get(), &SiteAddressController::notice, this, [this](const QString& text) { notices << text; });
    site->start();
    // Two requests have reached the server at this point, but their answers may still be on the
    // way. Tests therefore wait for addressLoaded() or domainsLoaded() before they read anything.
    QTRY_COMPARE(int(env->server.requests().size()), 2);
  }

 private slots:
  void init() {
    env = std::make_unique<ApiTestEnv>();
    // One test object serves all the functions, so texts of an earlier test would otherwise
    // remain.
    notices.clear();
  }
  void cleanup() {
    site.reset();
    env.reset();
  }

  // The fields are name, host and fallback host in that order, with missing ones read as empty.
  // "-" stands for no rename date, and a JSON null counts as none.
  void theRecordsAreDecoded_data() {
    QTest::addColumn<QByteArray>("vhost");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("renameAt");
    QTest::newRow("claimed") << QByteArray(R"({"name":"ada","host":"ada.corvel.site","fallback_host":"k7.corvel.site"})")
                             << QStringList{"ada", "ada.corvel.site", "k7.corvel.site"} << QString("-");
    QTest::newRow("limited") << QByteArray(R"({"name":"ada","host":"h","fallback_host":"f","can_rename_at":"2027-01-01"})")
                             << QStringList{"ada", "h", "f"} << QString("2027-01-01");
    QTest::newRow("null rename") << QByteArray(R"({"name":"","fallback_host":"f","can_rename_at":null})")
                                 << QStringList{"", "", "f"} << QString("-");
    QTest::newRow("empty") << QByteArray("{}") << QStringList{"", "", ""} << QString("-");
  }
  void theRecordsAreDecoded() {
    QFETCH(QByteArray, vhost);
    QFETCH(QStringList, fields);
    QFETCH(QString, renameAt);
    env->server.routeJson("GET", QStringLiteral("/api/vhost"), vhost);
    // Each entry tests one rule. The first is full and ends up in another order, with the routing
    // target last; the second has "true" as text, which does not verify, and a null type, which
    // becomes TXT; the third is a string and is skipped, so four entries give three domains.
    env->server.routeJson("GET", QStringLiteral("/api/domains"), R"({"domains":[
      {"domain":"a.example.com","verified":false,"routing_target":"t.net","record_type":"CNAME","record_name":"_c.a","record_value":"v=1"},
      {"domain":"b.example.com","verified":"true","record_type":null},
      "not a record",
      {"domain":"c.example.com","verified":true}]})");
    startSite();
    QTRY_VERIFY(site->addressLoaded() && site->domainsLoaded());
    const Vhost& v = site->vhost();
    QCOMPARE((QStringList{v.name, v.host, v.fallbackHost}), fields);
    // In these rows the lock follows the date: "2027-01-01" locks renaming, and no date leaves it
    // open.
    QCOMPARE(v.canRenameAt.value_or(QStringLiteral("-")), renameAt);
    QCOMPARE(site->renameLocked(), renameAt != QLatin1String("-"));
    // Entries that are not records are left out; only a JSON true verifies; no type is TXT.
    QCOMPARE(site->domains(),
             (QList<Domain>{{"a.example.com", false, "CNAME", "_c.a", "v=1", "t.net"},
                            {"b.example.com", false, "TXT", "", "", ""},
                            {"c.example.com", true, "TXT", "", "", ""}}));
  }

  void failedLoadsLeaveNothingLoaded() {
    env->server.routeJson("GET", QStringLiteral("/api/vhost"), R"({"error":"down"})", 500);
    // The request itself succeeds here. An array instead of an object must count as a failed load
    // just like the 500 above.
    env->server.routeJson("GET", QStringLiteral("/api/domains"), R"(["not", "an", "object"])");
    startSite();
    // startSite() waits for the requests only, so the answers get 50 ms to arrive before their
    // lack of effect is checked.
    TestWait::run(50);
    QVERIFY(!site->addressLoaded());
    QVERIFY(!site->domainsLoaded());
    // Failed loads stay quiet; notices are for things the user asked for.
    QVERIFY(notices.isEmpty());
  }

  // Only a JSON true makes a name available: the text "true" reads as unavailable. A failed check
  // says nothing at all, but it does not allow a claim either.
  void theCheckAnswersTheLastTypedName_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("available");
    QTest::newRow("free") << QByteArray(R"({"available":true})") << 200 << "Available" << true;
    QTest::newRow("taken") << QByteArray(R"({"available":false,"reason":"Already taken"})") << 200 << "Already taken"
                           << false;
    QTest::newRow("no reason") << QByteArray(R"({"available":false})") << 200 << "Unavailable" << false;
    QTest::newRow("a text true") << QByteArray(R"({"available":"true"})") << 200 << "Unavailable" << false;
    QTest::newRow("failed") << QByteArray(R"({"error":"x"})") << 500 << "" << false;
  }
  void theCheckAnswersTheLastTypedName() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(bool, available);
    env->server.routeJson("GET", QStringLiteral("/api/vhost"), R"({"name":"ada","host":"ada.corvel.site"})");
    env->server.routeJson("GET", QStringLiteral("/api/domains"), R"({"domains":[]})");
    env->server.routeJson("GET", QStringLiteral("/api/vhost/check"), answer, status);
    startSite();
    QTRY_VERIFY(site->addressLoaded());
    // Both names are typed with no event loop run between them, so the second replaces the first
    // within the check delay and one request goes out.
    site->setTypedName(QStringLiteral("lo"));
    site->setTypedName(QStringLiteral(" LoveLace "));
    QTRY_COMPARE(to("GET", QStringLiteral("/api/vhost/check")).size(), 1);
    // The name is trimmed and lowered before it is sent: " LoveLace " is asked as "lovelace".
    QCOMPARE(to("GET", QStringLiteral("/api/vhost/check")).first().query.queryItemValue(QStringLiteral("name")),
             QStringLiteral("lovelace"));
    QTRY_COMPARE(site->checkMessage(), message);
    QCOMPARE(site->available(), available);
    QCOMPARE(site->canClaim(), available);
    // The name held, or none, is not checked and clears what was said.
    for (const QString& typed : {QStringLiteral("ADA"), QString()}) {
      // "ADA" is recognised as the held "ada" whatever its case. The message is read right after
      // the call, so it has to be cleared there and then.
      site->setTypedName(typed);
      QCOMPARE(site->checkMessage(), QString());
      QVERIFY(!site->canClaim());
    }
    // Runs 150 ms past the check delay, long enough for a check still pending to go out and raise
    // the count to 2.
    TestWait::run(SiteAddressController::kCheckDelayMs + 150);
    QCOMPARE(to("GET", QStringLiteral("/api/vhost/check")).size(), 1);
  }

  void aClaimRenamesOrSaysWhyNot() {
    // The server's idea of the name: the GET reads it and an accepted POST changes it, so a later
    // read of the address gives the new host.
    QString held = QStringLiteral("ada");
    env->server.route("GET", QStringLiteral("/api/vhost"), [&](const Request&) {
      return Response::json(QJsonObject{{"name", held}, {"host", held + ".corvel.site"}, {"fallback_host", "k.corvel.site"}});
    });
    // The domain load fails on purpose, since claiming an address must not depend on it.
    env->server.routeJson("GET", QStringLiteral("/api/domains"), "{}", 500);
    env->server.routeJson("GET", QStringLiteral("/api/vhost/check"), R"({"available":true})");
    env->server.route("POST", QStringLiteral("/api/vhost"), [&](const Request& r) {
      const QString name = r.json().toObject().value("name").toString();
      // The check calls every name available, so this refusal stands for a name that passes the
      // check and is still turned down when claimed.
      if (name == QLatin1String("reserved")) return Response::json(QByteArray(R"({"error":"reserved word"})"), 409);
      held = name;
      return Response::json(QByteArray("{}"));
    });
    startSite();
    QTRY_VERIFY(site->addressLoaded());
    site->setTypedName(QStringLiteral("reserved"));
    // A claim is possible only after the check has answered, so the test waits here first.
    QTRY_VERIFY(site->canClaim());
    site->claim();
    QVERIFY(site->claiming());
    QTRY_VERIFY(!site->claiming());
    // A fixed text is shown and the server's "reserved word" is not passed on, unlike a refused
    // domain, whose notice includes the reason.
    QCOMPARE(notices, QStringList{"Could not claim that address."});
    QCOMPARE(site->vhost().name, QStringLiteral("ada"));

    site->setTypedName(QStringLiteral("lace"));
    QTRY_VERIFY(site->canClaim());
    site->claim();
    QTRY_VERIFY(!site->claiming());
    QCOMPARE(notices.last(), QStringLiteral("Your address is now lace.corvel.site"));
    QCOMPARE(site->vhost().name, QStringLiteral("lace"));
    // After a claim the typed name is the held one, so the check message is empty and the same
    // name cannot be claimed again.
    QCOMPARE(site->typedName(), QStringLiteral("lace"));
    QCOMPARE(site->checkMessage(), QString());
    QVERIFY(!site->canClaim());
  }

  void domainsAreAddedVerifiedAndRemoved() {
    // What the server holds: accepted POSTs add to this list and DELETEs take from it. The flag
    // live decides both the answer to a verify and the verified field of the listed domains.
    QStringList listed{QStringLiteral("blog.example.com")};
    bool live = false;
    // The other way round from the claim test: the address fails to load and the domains have to
    // work without it.
    env->server.routeJson("GET", QStringLiteral("/api/vhost"), "{}", 500);
    env->server.route("GET", QStringLiteral("/api/domains"), [&](const Request&) {
      QJsonArray list;
      for (const QString& d : listed) list.append(QJsonObject{{"domain", d}, {"verified", live}});
      return Response::json(QJsonObject{{"domains", list}});
    });
    env->server.route("POST", QStringLiteral("/api/domains"), [&](const Request& r) {
      const QString d = r.json().toObject().value("domain").toString();
      if (d == QLatin1String("taken.example.com")) return Response::json(QByteArray(R"({"error":"domain already in use"})"), 409);
      listed << d;
      return Response::json(QByteArray("{}"));
    });
    env->server.route("POST", QStringLiteral("/api/domains/verify"), [&](const Request&) {
      return Response::json(QJsonObject{{"verified", live}});
    });
    // The first DELETE is refused as busy and later ones remove the domain, so the same call can
    // be tried twice.
    int removals = 0;
    env->server.route("DELETE", QStringLiteral("/api/domains"), [&](const Request& r) {
      if (++removals == 1) return Response::json(QByteArray(R"({"error":"busy"})"), 503);
      listed.removeAll(r.query.queryItemValue(QStringLiteral("domain")));
      return Response::json(QByteArray("{}"));
    });
    startSite();
    QTRY_VERIFY(site->domainsLoaded());

    // A name no DNS could hold is refused here.
    QVERIFY(!site->addDomain(QStringLiteral("   ")));
    QVERIFY(!site->addDomain(QStringLiteral("my_site.example.com")));
    // Two refusals but one notice: blank input is turned down silently, and the underscore in
    // "my_site" brings the message.
    QCOMPARE(notices, QStringList{"That is not a valid domain name."});
    QSignalSpy added(site.get(), &SiteAddressController::domainAdded);
    // A true result means the request was sent, not that the server took the domain; the taken one
    // below returns true as well. Blanks and capitals are removed first, so the server gets
    // "shop.example.com".
    QVERIFY(site->addDomain(QStringLiteral("  Shop.Example.COM ")));
    QVERIFY(site->domainBusy());
    QTRY_VERIFY(!site->domainBusy());
    QCOMPARE(added.size(), 1);
    // Read as soon as domainBusy() falls, so the flag has to stay up until the new domain is in
    // the list.
    QCOMPARE(site->domains().size(), 2);
    QCOMPARE(to("POST", QStringLiteral("/api/domains")).first().json().toObject().value("domain").toString(),
             QStringLiteral("shop.example.com"));
    QVERIFY(site->addDomain(QStringLiteral("taken.example.com")));
    QTRY_VERIFY(!site->domainBusy());
    QVERIFY(notices.last().contains(QStringLiteral("domain already in use")));
    // Still 1: domainAdded is for accepted domains, and the refused one shows up only as a notice.
    QCOMPARE(added.size(), 1);

    // The server answers 200 with verified false. That is a normal outcome with its own text, not
    // a failed request.
    site->verifyDomain(QStringLiteral("blog.example.com"));
    QTRY_VERIFY(!site->domainBusy());
    QCOMPARE(notices.last(), QStringLiteral("Not verified yet."));
    live = true;
    site->verifyDomain(QStringLiteral("blog.example.com"));
    QTRY_COMPARE(notices.last(), QStringLiteral("blog.example.com is verified. HTTPS provisions automatically."));
    // Nothing waits between the notice and this check, so the list must already hold the verified
    // state when the notice is given.
    QVERIFY(site->domains().first().verified);

    // Refused with a 503, so both domains have to stay listed; the entry may not be dropped before
    // the server agrees.
    site->removeDomain(QStringLiteral("shop.example.com"));
    QTRY_COMPARE(notices.last(), QStringLiteral("Could not remove that domain."));
    QCOMPARE(site->domains().size(), 2);
    site->removeDomain(QStringLiteral("shop.example.com"));
    QTRY_COMPARE(site->domains().size(), 1);
    // The domain travels in the query of the DELETE, not in a body; last() picks the second,
    // accepted attempt.
    QCOMPARE(to("DELETE", QStringLiteral("/api/domains")).last().query.queryItemValue(QStringLiteral("domain")),
             QStringLiteral("shop.example.com"));
  }
};

QTEST_GUILESS_MAIN(TestSiteAddressController)
#include "tst_site_address_controller.moc"
