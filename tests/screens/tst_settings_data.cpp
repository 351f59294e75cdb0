// test-options: KEYRING WEBENGINE TIMEOUT 300 LIBS corvel_runner corvel_app_harness
// The settings' data and packs sections as the assembled app shows them: the tiles follow
// what the server says of its hosting, and each leads to its screen.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/api/cloud_settings.h"
#include "app/screens/onboarding/signup_screen.h"
#include "app/screens/settings/backup_settings_screen.h"
#include "app/screens/settings/download_prepare_card.h"
#include "app/screens/settings/move_hosting_screen.h"
#include "app/screens/settings/packs_settings_screen.h"
#include "app/screens/settings/restore_import_screen.h"
#include "app/screens/settings/settings_screen.h"
#include "settings_env.h"
#include "platform/keychain_secret_store.h"
#include "platform/stand_ins.h"
#include "support/fake_pickers.h"
#include "support/test_wait.h"

namespace {
// A null widget counts as not shown, so a findChild result can go straight in. isVisibleTo the
// window asks whether the widget or a parent below the window is hidden, so the answer doesn't
// depend on the window itself being on screen.
bool shown(QWidget* w) { return w && w->isVisibleTo(w->window()); }
}  // namespace

// Each test follows one path: it sets up routes on its own Server, starts an AppEnv against it,
// finds a tile in a settings section, clicks it and takes the opened screen from the top of
// env.nav(). The result is then read from the widgets, from the requests the server recorded or
// from a file on disk. The tests share only the keychain store, the picker queue and the temporary
// directory.
class TestSettingsData : public QObject {
  Q_OBJECT
  std::unique_ptr<KeychainSecretStore> _keychain;
  // Answers for the file pickers, queued by a test before the click that opens one. Each entry is
  // the list of paths for one pick.
  FakePickers _pickers;
  // One directory for the whole run, removed with the test object. Tests that use the same file
  // name in it would overwrite each other's file.
  QTemporaryDir _dir;

  // Returns the full path of a file holding exactly these bytes, since WriteOnly truncates an
  // older one. The QFile closes as the function returns, so the content is flushed before a caller
  // hands the path to a picker.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = _dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }
  static QPushButton* named(QWidget* in, const QString& text) {
    // Hidden buttons with the same text are passed over. Finding nothing gives null, which lets a
    // caller poll this until the button appears.
    for (QPushButton* b : in->findChildren<QPushButton*>())
      if (shown(b) && b->text() == text) return b;
    return nullptr;
  }

  // The settings opened from the menu, as a user does, on the section `id`.
  static SettingsScreen* openSection(AppEnv& env, const QString& id) {
    // The menu action has to put the settings on top of the navigation before the next line reads
    // it. If something else is on top, the cast gives null and the callers' QVERIFY stops the
    // test.
    env.menu(QStringLiteral("openSettings"));
    auto* settings = qobject_cast<SettingsScreen*>(env.nav()->top());
    if (!settings) return nullptr;
    settings->openSection(id);
    return settings;
  }
  // The app on `server`, its settings opened on "Your Data".
  static SettingsScreen* startOnData(AppEnv& env, Server& server) {
    // The preference, the server address and the token are all set before start(), so the app
    // comes up already configured. "tok-data" is the token the packs test later expects in the
    // authorization header.
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.configure(server.http.baseUrl(), QStringLiteral("tok-data"));
    env.start();
    return openSection(env, QStringLiteral("data"));
  }
  // Polls for up to 5 seconds, looking the section up again each time, because its body may not
  // exist or be visible right after openSection.
  static QWidget* body(AppEnv& env, SettingsScreen* settings, const QString& id) {
    QWidget* found = nullptr;
    (void)TestWait::until(
        [&] {
          found = settings->sectionBody(id);
          return found && found->isVisible();
        },
        5000);
    (void)env;
    // A timeout isn't reported here: the caller gets the last lookup, which may be null or still
    // hidden.
    return found;
  }

 private slots:
  // Runs before every test function and every data row, so picks left over from a failed test
  // can't answer a picker in the next one.
  void init() { _pickers.files.clear(); }
  void initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("corvel"));
    // Made once and kept for the whole run. Each AppEnv gets only a raw pointer, so the store must
    // outlive them all, which it does as a member.
    _keychain = std::make_unique<KeychainSecretStore>(QStringLiteral("corvel-test-settings-data"));
  }

  void theTilesFollowTheHosting_data() {
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("bucket");
    QTest::addColumn<bool>("toCloud");
    QTest::addColumn<bool>("toSelf");
    // A reply without "managed" leaves the hosting unknown, and then none of the three tiles may
    // show. False brings the bucket tile and the move to the cloud, true only the move to
    // self-hosting.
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
    // The route is set before the app starts, so even its first request for the version gets this
    // row's reply.
    server.http.routeJson("GET", QStringLiteral("/version"), version);
    AppEnv env(_keychain.get());
    SettingsScreen* settings = startOnData(env, server);
    QVERIFY(settings);
    QWidget* data = body(env, settings, QStringLiteral("data"));
    QVERIFY(data);
    // The "unknown" row expects three hidden tiles, which could also be true before any reply has
    // arrived, and QTRY_COMPARE passes at the first match. Waiting for the request and then 50 ms
    // more gives the reply time to take effect.
    QTRY_VERIFY(!server.http.requestsTo(QStringLiteral("/version")).isEmpty());
    TestWait::run(50);
    QTRY_COMPARE(shown(data->findChild<QWidget*>(QStringLiteral("bucketTile"))), bucket);
    QTRY_COMPARE(shown(data->findChild<QWidget*>(QStringLiteral("moveToCloudTile"))), toCloud);
    QTRY_COMPARE(shown(data->findChild<QWidget*>(QStringLiteral("moveToSelfTile"))), toSelf);
    // Checked again without waiting, to catch a bucket tile that matched at first and changed
    // while the other two were polled.
    QCOMPARE(shown(data->findChild<QWidget*>(QStringLiteral("bucketTile"))), bucket);
    // The backup and export cards must show in every row, whatever the hosting.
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
    // Read without polling: the click is delivered synchronously and the screen must be on top
    // when it returns. Only its visibility is waited for.
    auto* screen = qobject_cast<RestoreImportScreen*>(env.nav()->top());
    QVERIFY(screen);
    QTRY_VERIFY(screen->isVisible());
    QVERIFY(screen->findChild<QPushButton*>(QStringLiteral("replaceButton"))->isEnabled());
    screen->close();
    // Closing the screen must bring back the same settings object, which the packs half of the
    // test goes on using. The cast gives QTRY_COMPARE the same pointer type on both sides.
    QTRY_COMPARE(env.nav()->top(), static_cast<QWidget*>(settings));

    settings->openSection(QStringLiteral("packs"));
    QWidget* packs = body(env, settings, QStringLiteral("packs"));
    QVERIFY(packs);
    QWidget* tile = packs->findChild<QWidget*>(QStringLiteral("packsTile"));
    QTest::mouseClick(tile, Qt::LeftButton);
    auto* packsScreen = qobject_cast<PacksSettingsScreen*>(env.nav()->top());
    QVERIFY(packsScreen);
    // Waiting for the request also makes sure that the list isn't empty when first() is called on
    // it.
    QTRY_VERIFY(!server.http.requestsTo(QStringLiteral("/api/packs/catalog")).isEmpty());
    QCOMPARE(server.http.requestsTo(QStringLiteral("/api/packs/catalog")).first().header("authorization"),
             QByteArray("Bearer tok-data"));
  }

  // The full backup of the data section: built on the server, then saved to the file the
  // user chose.
  void aPreparedBackupIsSavedToTheChosenFile() {
    Server server;
    // The length matches the "size":70000 in the status reply below. The data route captures the
    // array by reference, so it has to stay alive while the card downloads.
    const QByteArray zip(70000, 'z');
    server.http.routeJson("GET", QStringLiteral("/version"), R"({"managed":false})");
    server.http.routeJson("POST", QStringLiteral("/api/backup/prepare"), R"({"id":"b1","name":"lib.zip"})");
    server.http.routeJson("GET", QStringLiteral("/api/backup/status"), R"({"state":"ready","size":70000})");
    server.http.route("GET", QStringLiteral("/api/backup/data"), [&](const TestHttpServer::Request&) {
      return TestHttpServer::Response::text(zip, 200, "application/zip");
    });
    const QString path = _dir.filePath(QStringLiteral("saved.zip"));
    // Replaces the save dialog and calls done at once with the path. The hook is static and its
    // lambda refers to the local path, so it has to be cleared before the test ends.
    DownloadPrepareCard::setSaveChooserForTesting(
        [&](QWidget*, const QString&, std::function<void(std::optional<QString>)> done) { done(path); });
    AppEnv env(_keychain.get());
    SettingsScreen* settings = startOnData(env, server);
    QVERIFY(settings);
    QWidget* data = body(env, settings, QStringLiteral("data"));
    auto* card = data->findChild<DownloadPrepareCard*>(QStringLiteral("backupCard"));
    QVERIFY(shown(card));
    // The click starts the build: the prepare request answers with id b1, the status request says
    // "ready", and the card's phase follows.
    QTest::mouseClick(card->findChild<QWidget*>(QStringLiteral("dataTile")), Qt::LeftButton);
    QTRY_COMPARE(card->build()->phase(), PreparedDownload::Phase::ready);
    QPushButton* download = nullptr;
    // The button is looked up again on each poll until it is shown, and the assignment keeps the
    // one found for the click below.
    QTRY_VERIFY((download = named(card, QStringLiteral("Download"))));
    QTest::mouseClick(download, Qt::LeftButton);
    // A missing file has size 0 and one still being written is shorter, so this waits for all
    // 70000 bytes before the content is compared.
    QTRY_VERIFY(QFile(path).size() == zip.size());
    DownloadPrepareCard::setSaveChooserForTesting({});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), zip);
  }

  // Restore and import from the data section: a merge reports what came in, a replace
  // asks first and commits the upload.
  void aMergeAndAReplaceReachTheServer() {
    Server server;
    server.http.routeJson("POST", QStringLiteral("/api/import"), R"({"notes":2,"attachments":1})");
    // The id returned here forms the paths of the next two requests: the upload goes to
    // /api/restore/r1 and the commit to /api/restore/r1/commit.
    server.http.routeJson("POST", QStringLiteral("/api/restore/begin"), R"({"id":"r1"})");
    server.http.routeJson("PUT", QStringLiteral("/api/restore/r1"), "{}");
    server.http.routeJson("POST", QStringLiteral("/api/restore/r1/commit"), "{}");
    AppEnv env(_keychain.get());
    SettingsScreen* settings = startOnData(env, server);
    QVERIFY(settings);
    StandIns::setPickers(&_pickers);
    QWidget* data = body(env, settings, QStringLiteral("data"));
    QTest::mouseClick(data->findChild<QWidget*>(QStringLiteral("restoreTile")), Qt::LeftButton);
    RestoreImportScreen* screen = nullptr;
    QTRY_VERIFY((screen = qobject_cast<RestoreImportScreen*>(env.nav()->top())) && screen->isVisible());

    // Queued before the click, because the picker takes its answer from this list when the button
    // opens it.
    _pickers.files << QStringList{write(QStringLiteral("export.zip"), "PKexport")};
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("mergeButton")), Qt::LeftButton);
    QLabel* merged = nullptr;
    QTRY_VERIFY((merged = screen->findChild<QLabel*>(QStringLiteral("mergeResult"))) && shown(merged));
    // The counts come from the import reply, notes 2 and attachments 1, so the text needs one
    // plural and one singular.
    QCOMPARE(merged->text(), QStringLiteral("Added 2 notes and 1 attachment. Nothing was removed."));
    // The import body only has to contain the file's bytes, while the restore upload further down
    // must equal its file exactly.
    QVERIFY(server.http.requestsTo(QStringLiteral("/api/import")).first().body.contains("PKexport"));

    _pickers.files << QStringList{write(QStringLiteral("backup.zip"), QByteArray(3000, 'b'))};
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("replaceButton")), Qt::LeftButton);
    QVERIFY(env.answer(true));  // Return
    // The queue runs empty once the picker has taken the file, which shows that the confirmed
    // replace went on to ask for one.
    QTRY_VERIFY(_pickers.files.isEmpty());
    // Exactly one commit is expected; a second would fail the test.
    QTRY_COMPARE(server.hits(QStringLiteral("/api/restore/r1/commit")), 1);
    QCOMPARE(server.http.requestsTo(QStringLiteral("/api/restore/r1")).last().body, QByteArray(3000, 'b'));
  }

  // The bucket backup of a self-hosted server: loaded, edited and saved.
  void theBucketBackupIsSaved() {
    Server server;
    server.http.routeJson("GET", QStringLiteral("/version"), R"({"managed":false})");
    server.http.routeJson("GET", QStringLiteral("/api/backup-config"), R"({"bucket":"old","enabled":false})");
    server.http.routeJson("PUT", QStringLiteral("/api/backup-config"), "{}");
    AppEnv env(_keychain.get());
    SettingsScreen* settings = startOnData(env, server);
    QVERIFY(settings);
    QWidget* data = body(env, settings, QStringLiteral("data"));
    QWidget* tile = nullptr;
    // The tile depends on the version reply, so it is polled rather than expected at once.
    QTRY_VERIFY(shown(tile = data->findChild<QWidget*>(QStringLiteral("bucketTile"))));
    QTest::mouseClick(tile, Qt::LeftButton);
    BackupSettingsScreen* screen = nullptr;
    QTRY_VERIFY((screen = qobject_cast<BackupSettingsScreen*>(env.nav()->top())));
    QPushButton* save = nullptr;
    // The form is edited only once its save button is shown. The server's stored bucket is "old",
    // so the "notes-bucket" checked at the end can only come from the edit.
    QTRY_VERIFY(shown(save = screen->findChild<QPushButton*>(QStringLiteral("saveButton"))));
    screen->findChild<QPushButton*>(QStringLiteral("provider_backblaze"))->click();
    for (const auto& [field, text] : {std::pair{"bucketField", "notes-bucket"}, std::pair{"accessKeyField", "key-1"},
                                      std::pair{"secretField", "SECRET-app-key"}}) {
      auto* line = screen->findChild<QLineEdit*>(QLatin1String(field));
      // Each field must be visible with this provider chosen. The field's name is the failure
      // message, since the loop would otherwise not tell which one was missing.
      QVERIFY2(shown(line), field);
      line->setText(QString::fromLatin1(text));
    }
    // The pointer turns null when the screen is deleted, which is how the test sees that a
    // successful save closes it. The raw screen pointer mustn't be used after the click.
    QPointer<BackupSettingsScreen> alive(screen);
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY(!alive);
    QTRY_COMPARE(env.nav()->top(), static_cast<QWidget*>(settings));
    TestHttpServer::Request put;
    // The same path also receives the GET that loads the form, so the loop picks out the last PUT.
    // With none, put stays empty and the comparisons below fail.
    for (const auto& r : server.http.requestsTo(QStringLiteral("/api/backup-config")))
      if (r.method == "PUT") put = r;
    const QJsonObject sent = put.json().toObject();
    QCOMPARE(sent.value("provider").toString(), QStringLiteral("backblaze"));
    QCOMPARE(sent.value("bucket").toString(), QStringLiteral("notes-bucket"));
    QCOMPARE(sent.value("access_key_id").toString(), QStringLiteral("key-1"));
    QCOMPARE(sent.value("secret_access_key").toString(), QStringLiteral("SECRET-app-key"));
  }

  // Packs from the packs section: one installed from the catalog, one imported from a file.
  void aPackIsInstalledAndAnotherImported() {
    Server server;
    // The summary is only whitespace, so the pack's subtitle is built from note_count alone: 12
    // gives "12 notes".
    server.http.routeJson("GET", QStringLiteral("/api/packs/catalog"),
                          R"({"items":[{"slug":"guide","title":"Agent Guide","summary":" \n","note_count":12}]})");
    server.http.routeJson("GET", QStringLiteral("/api/packs"), R"({"items":[]})");
    server.http.routeJson("POST", QStringLiteral("/api/packs/install"), R"({"created":3,"conflicts":1})");
    server.http.routeJson("POST", QStringLiteral("/api/packs/import"), R"({"created":2})");
    AppEnv env(_keychain.get());
    SettingsScreen* settings = startOnData(env, server);
    QVERIFY(settings);
    StandIns::setPickers(&_pickers);
    settings->openSection(QStringLiteral("packs"));
    QWidget* packs = body(env, settings, QStringLiteral("packs"));
    QVERIFY(packs);
    QTest::mouseClick(packs->findChild<QWidget*>(QStringLiteral("packsTile")), Qt::LeftButton);
    PacksSettingsScreen* screen = nullptr;
    QTRY_VERIFY((screen = qobject_cast<PacksSettingsScreen*>(env.nav()->top())));
    QPushButton* install = nullptr;
    // The button must be enabled as well as shown, since a click on a disabled button does
    // nothing.
    QTRY_VERIFY(shown(install = screen->findChild<QPushButton*>(QStringLiteral("packInstall"))) && install->isEnabled());
    // A blank summary leaves no blank line above the details.
    QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("packSubtitle"))->text(), QStringLiteral("12 notes"));
    QTest::mouseClick(install, Qt::LeftButton);
    QLabel* result = screen->findChild<QLabel*>(QStringLiteral("packsResult"));
    // From the install reply: created 3 gives "3 new" and conflicts 1 gives "1 kept yours", after
    // the pack's slug.
    QTRY_COMPARE(result->text(), QStringLiteral("guide: 3 new, 1 kept yours."));
    QVERIFY(server.http.requestsTo(QStringLiteral("/api/packs/install")).first().body.contains("\"guide\""));
    _pickers.files << QStringList{write(QStringLiteral("mine.kbun"), "KBUN")};
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("importPackButton")), Qt::LeftButton);
    // The import reply has no conflicts, so that part of the text is left out, and the file's name
    // stands in place of a slug. The label is the same one as before, so the wait ends only when
    // the new text replaces the install result.
    QTRY_COMPARE(result->text(), QStringLiteral("mine.kbun: 2 new."));
    QVERIFY(server.http.requestsTo(QStringLiteral("/api/packs/import")).first().body.contains("KBUN"));
  }

  // The move to the cloud from the data section, step by step: the backup built on the
  // old home, the account made (the device now on the new home), the backup restored
  // there.
  void theMoveToTheCloudTakesItsThreeSteps() {
    // Two servers stand for the two homes, so the hits on each show which one a step really
    // reached.
    Server oldHome;
    oldHome.http.routeJson("GET", QStringLiteral("/version"), R"({"managed":false})");
    oldHome.http.routeJson("POST", QStringLiteral("/api/backup/prepare"), R"({"id":"b1","name":"lib.zip"})");
    oldHome.http.routeJson("GET", QStringLiteral("/api/backup/status"), R"({"state":"ready","size":10})");
    Server newHome;
    const QString newBase = newHome.http.baseUrl();
    newHome.http.routeJson("GET", "/signup/check", "{\"available\":true}");
    // This request fails with 503, yet the signup is still expected to reach its done step through
    // the POST to /signup below.
    newHome.http.routeJson("POST", "/signup/start", "{}", 503);
    // The reply names this same server as the host and hands out a new token. Both are checked
    // later: the address in the preferences, the token on the restore upload.
    newHome.http.route("POST", "/signup", [newBase](const TestHttpServer::Request&) {
      return TestHttpServer::Response::json(QJsonObject{{"host", newBase}, {"token", "tok-SECRET-new"}});
    });
    newHome.http.routeJson("POST", QStringLiteral("/api/restore/begin"), R"({"id":"n1"})");
    newHome.http.routeJson("PUT", QStringLiteral("/api/restore/n1"), "{}");
    newHome.http.routeJson("POST", QStringLiteral("/api/restore/n1/commit"), "{}");
    AppEnv env(_keychain.get());
    // Points the cloud address at the second server, and does so before startOnData starts the
    // app.
    env.prefs.setString(CloudSettings::baseUrlKey(), newBase);
    SettingsScreen* settings = startOnData(env, oldHome);
    QVERIFY(settings);
    StandIns::setPickers(&_pickers);
    QWidget* data = body(env, settings, QStringLiteral("data"));
    QWidget* tile = nullptr;
    QTRY_VERIFY(shown(tile = data->findChild<QWidget*>(QStringLiteral("moveToCloudTile"))));
    QTest::mouseClick(tile, Qt::LeftButton);
    MoveHostingScreen* move = nullptr;
    QTRY_VERIFY((move = qobject_cast<MoveHostingScreen*>(env.nav()->top())) && move->isVisible());

    // 1: the backup of the old home.
    auto* card = move->findChild<DownloadPrepareCard*>();
    QVERIFY(shown(card));
    QTest::mouseClick(card->findChild<QWidget*>(QStringLiteral("dataTile")), Qt::LeftButton);
    QTRY_COMPARE(card->build()->phase(), PreparedDownload::Phase::ready);
    // The backup must be built on the old home, before the device changes over.
    QCOMPARE(oldHome.hits(QStringLiteral("/api/backup/prepare")), 1);

    // 2: the cloud account; the device moves to it.
    QTest::mouseClick(move->findChild<QPushButton*>(QStringLiteral("newHomeButton")), Qt::LeftButton);
    SignupScreen* signup = nullptr;
    QTRY_VERIFY((signup = qobject_cast<SignupScreen*>(env.nav()->top())));
    QVERIFY(sendSignup(signup));
    QTRY_COMPARE(signup->step(), SignupScreen::Step::done);
    // The stored address now names the new home, so the restore in step 3 should go there without
    // any further setup.
    QCOMPARE(env.prefs.getString(QStringLiteral("corvel.baseUrl")), std::optional<QString>(newBase));
    // The move screen has stayed open beneath the signup and must come back as the same object, as
    // the test still uses its pointer.
    signup->close();
    QTRY_COMPARE(env.nav()->top(), static_cast<QWidget*>(move));

    // 3: the backup restored into the new home.
    auto* restoreHere = move->findChild<QPushButton*>(QStringLiteral("restoreHereButton"));
    QVERIFY(restoreHere->isEnabled());
    QTest::mouseClick(restoreHere, Qt::LeftButton);
    RestoreImportScreen* restore = nullptr;
    QTRY_VERIFY((restore = qobject_cast<RestoreImportScreen*>(env.nav()->top())) && restore->isVisible());
    _pickers.files << QStringList{write(QStringLiteral("move.zip"), QByteArray(500, 'm'))};
    QTest::mouseClick(restore->findChild<QPushButton*>(QStringLiteral("replaceButton")), Qt::LeftButton);
    QVERIFY(SettingsUi::answer(env, true));
    QTRY_COMPARE(newHome.hits(QStringLiteral("/api/restore/n1/commit")), 1);
    // The upload must carry the token from the signup reply, not the "tok-data" the app started
    // with.
    QCOMPARE(newHome.http.requestsTo(QStringLiteral("/api/restore/n1")).last().header("authorization"),
             QByteArray("Bearer tok-SECRET-new"));
    // Nothing may have begun a restore on the old home, whose data is only read in this move.
    QCOMPARE(oldHome.hits(QStringLiteral("/api/restore/begin")), 0);
  }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSettingsData)
#include "tst_settings_data.moc"
