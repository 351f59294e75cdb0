// The public site's identity as the server holds it, without a widget: its load, the
// avatar's upload and image, and the save.
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include "app/state/site_identity_controller.h"
#include "support/api_test_env.h"
#include "support/test_images.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

// Each test sets its routes on env->server first and then calls startSite(), because that helper
// sends the load at once. What the controller signals is gathered in loaded and notices, so a test
// can check how often something was said as well as what was said.
class TestSiteIdentityController : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;
  // Holds a pointer to the client inside env, so env has to outlive it.
  std::unique_ptr<SiteIdentityController> site;
  QList<SiteIdentity> loaded;
  QStringList notices;

  // The signals are connected before load(), so that no answer or notice can slip by unrecorded.
  // On return the load has ended, either way.
  void startSite() {
    site = std::make_unique<SiteIdentityController>(&env->client);
    connect(site.get(), &SiteIdentityController::identityLoaded, this, [this](const SiteIdentity& i) { loaded << i; });
    connect(site.get(), &SiteIdentityController::notice, this, [this](const QString& t) { notices << t; });
    site->load();
    QTRY_VERIFY(!site->loading());
  }

 private slots:
  void init() {
    env = std::make_unique<ApiTestEnv>();
    loaded.clear();
    notices.clear();
  }
  // The controller goes first, while the client it points to still exists.
  void cleanup() {
    site.reset();
    env.reset();
  }

  // The fields are name, tagline and avatar address, in that order. A list of three empty strings
  // is not an empty list: it means the load succeeded with blank values.
  void aLoadGivesTheIdentityOrSaysWhyNot_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("fields");  // empty: not loaded
    QTest::addColumn<QString>("error");
    const QString couldNot = QStringLiteral("Could not load the site settings.");
    QTest::newRow("whole") << QByteArray(R"({"name":"Ada","tagline":"Engines","avatar_url":"/a.png"})") << 200
                           << QStringList{"Ada", "Engines", "/a.png"} << "";
    // A null and a missing key both read as empty text, and the load still counts as good.
    QTest::newRow("nulls and absent") << QByteArray(R"({"name":null})") << 200 << QStringList{"", "", ""} << "";
    // One field of the wrong type fails the whole load, although the status is 200.
    QTest::newRow("a field not text") << QByteArray(R"({"name":5})") << 200 << QStringList{} << couldNot;
    QTest::newRow("not an object") << QByteArray("[]") << 200 << QStringList{} << couldNot;
    QTest::newRow("unauthorized") << QByteArray("{}") << 401 << QStringList{}
                                  << "Unauthorized — a write token is required to edit the site.";
  }
  void aLoadGivesTheIdentityOrSaysWhyNot() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QStringList, fields);
    QFETCH(QString, error);
    env->server.routeJson("GET", QStringLiteral("/api/site"), answer, status);
    startSite();
    QCOMPARE(site->error(), error);
    // A good load signals exactly once and a failed one not at all.
    QCOMPARE(loaded.size(), fields.isEmpty() ? 0 : 1);
    if (!fields.isEmpty()) {
      QCOMPARE((QStringList{loaded.first().name, loaded.first().tagline, loaded.first().avatarUrl}), fields);
      QCOMPARE(site->avatarUrl(), fields.last());
    }
    // A failed load is never overwritten by a save.
    QCOMPARE(site->save(QStringLiteral("x"), QString()), fields.size() > 0);
  }

  // Saves twice, first refused and then accepted, to show that a failed save leaves the controller
  // able to save again with what it loaded.
  void aSaveSendsTheTrimmedIdentityAndTheSocialsUnchanged() {
    env->server.routeJson("GET", QStringLiteral("/api/site"),
                          R"({"name":"Ada","avatar_url":"/a.png","socials":[{"kind":"x","handle":"@ada"}]})");
    int puts = 0;
    // The first PUT gets a 500, the later ones an empty object.
    env->server.route("PUT", QStringLiteral("/api/site"), [&](const Request&) {
      return ++puts == 1 ? Response::json(QByteArray(R"({"error":"x"})"), 500) : Response::json(QByteArray("{}"));
    });
    startSite();
    QSignalSpy saved(site.get(), &SiteIdentityController::saved);
    // True here means that the save was started. Its outcome comes later, as the saved signal or
    // as a notice.
    QVERIFY(site->save(QStringLiteral(" Ada L "), QStringLiteral(" Engines ")));
    QVERIFY(site->saving());
    QTRY_VERIFY(!site->saving());
    QCOMPARE(notices, QStringList{"Could not save the site settings."});
    QCOMPARE(saved.size(), 0);
    // Changes only what the controller holds; the server learns of it with the next save.
    site->clearAvatar();
    QVERIFY(site->save(QStringLiteral("Ada"), QString()));
    QTRY_COMPARE(saved.size(), 1);
    QCOMPARE(notices.last(), QStringLiteral("Public site saved"));
    const QJsonObject first = env->server.requestsTo("PUT", QStringLiteral("/api/site")).first().json().toObject();
    QCOMPARE(first.value("name").toString(), QStringLiteral("Ada L"));
    QCOMPARE(first.value("tagline").toString(), QStringLiteral("Engines"));
    QCOMPARE(first.value("avatar_url").toString(), QStringLiteral("/a.png"));
    // save() takes no socials, so this array can only have come from the load's answer.
    QCOMPARE(first.value("socials").toArray(), (QJsonArray{QJsonObject{{"kind", "x"}, {"handle", "@ada"}}}));
    const QJsonObject second = env->server.requestsTo("PUT", QStringLiteral("/api/site")).last().json().toObject();
    // toString() gives an empty string for empty text, null and a missing key alike, so each of
    // these would pass.
    QCOMPARE(second.value("avatar_url").toString(), QString());
  }

  // The avatar column is the address held afterwards: the one in the server's answer when it took
  // the image, the loaded one otherwise.
  void anUploadedAvatarReplacesTheOldOne_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("avatar");
    QTest::addColumn<QString>("notice");
    QTest::newRow("taken") << 200 << "/attachments/me.png" << "";
    QTest::newRow("unauthorized") << 401 << "/old.png" << "Unauthorized. A write token is required.";
    QTest::newRow("refused") << 500 << "/old.png" << "Could not upload the image.";
  }
  void anUploadedAvatarReplacesTheOldOne() {
    QFETCH(int, status);
    QFETCH(QString, avatar);
    QFETCH(QString, notice);
    env->server.routeJson("GET", QStringLiteral("/api/site"), R"({"avatar_url":"/old.png"})");
    env->server.routeJson("POST", QStringLiteral("/api/assets"),
                          R"({"url":"/attachments/me.png","filename":"me.png","content_type":"image/png","kind":"image"})",
                          status);
    startSite();
    // The flag is raised before the bytes are handed over, must still be up after the call, and
    // falls once the answer is in, whether the upload was taken or refused.
    site->setUploading();
    site->uploadAvatar(pngBytes(4, 4), QStringLiteral("image/png"), QStringLiteral("me.png"));
    QVERIFY(site->uploading());
    QTRY_VERIFY(!site->uploading());
    QCOMPARE(site->avatarUrl(), avatar);
    // Success is silent; only a refusal gives a notice.
    QCOMPARE(notices, notice.isEmpty() ? QStringList() : QStringList{notice});
  }

  // The image is fetched without the token, and only the last address asked is answered.
  void theAvatarImageIsFetched() {
    env->server.routeJson("GET", QStringLiteral("/api/site"), R"({"avatar_url":"/attachments/a.png"})");
    env->server.route("GET", QStringLiteral("/attachments/a.png"),
                      [](const Request&) { return Response::text(pngBytes(8, 6), 200, "image/png"); });
    startSite();
    QList<QImage> images;
    connect(site.get(), &SiteIdentityController::avatarImage, this, [&](const QImage& i) { images << i; });
    site->fetchAvatar();
    site->fetchAvatar();
    QTRY_COMPARE(images.size(), 1);
    QCOMPARE(images.first().size(), QSize(8, 6));
    // The number of requests is left open, since the two calls above need only agree on one image
    // being delivered.
    const auto asked = env->server.requestsTo(QStringLiteral("/attachments/a.png"));
    QVERIFY(!asked.isEmpty());
    QVERIFY(asked.first().header("authorization").isEmpty());
    // Gives a second image time to arrive. Without the pause the count below could pass merely
    // because it was read too early.
    TestWait::run(100);
    QCOMPARE(images.size(), 1);
    // Without an avatar the answer is at once and empty.
    site->clearAvatar();
    // The count is compared without waiting, so the signal has to be sent from within this call.
    site->fetchAvatar();
    QCOMPARE(images.size(), 2);
    QVERIFY(images.last().isNull());
  }
};

// Network answers need an event loop, which this main provides without a display; QImage works
// without one too.
QTEST_GUILESS_MAIN(TestSiteIdentityController)
#include "tst_site_identity_controller.moc"
