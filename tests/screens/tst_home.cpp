// test-options: KEYRING WEBENGINE TIMEOUT 300 LIBS corvel_runner corvel_app_harness
#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

#include "app/api/sync_engine.h"
#include "app/api/sync_service.h"
#include "app/data/local_store.h"
#include "app/models/builtin_appearances.h"
#include "app/screens/list/note_list_pane.h"
#include "app/screens/onboarding/welcome_screen.h"
#include "app/screens/settings/settings_screen.h"
#include "app/screens/shell/app_startup.h"
#include "app/screens/shell/corvel_app.h"
#include "app/screens/shell/home.h"
#include "app/screens/shell/mac_title_bar.h"
#include "app/screens/shell/shell_layout.h"
#include "app/screens/shell/sign_in_banner.h"
#include "app/screens/shell/wide_shell.h"
#include "app/services/app_prefs.h"
#include "app/services/libraries.h"
#include "app/state/app_appearance.h"
#include "app/state/pinned_tags_store.h"
#include "app/state/workspace_controller.h"
#include "app/util/app_info.h"
#include "app/util/text_scale.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/root_navigator.h"
#include "app/widgets/theme_colors.h"
#include "app_env.h"
#include "platform/key_value_store.h"
#include "platform/keychain_secret_store.h"
#include "platform/memory_secret_store.h"
#include "platform/stand_ins.h"
#include "runner/app_group_bridge.h"
#include "runner/corvel_links.h"
#include "runner/main_window.h"
#include "runner/menu_bar.h"
#include "support/api_test_env.h"
#include "support/fake_geolocation.h"
#include "support/feed_server.h"
#include "support/file_mode.h"
#include "support/recording_messenger.h"
#include "support/recording_notifications.h"
#include "support/test_wait.h"
#include "support/text_ink.h"

using Response = TestHttpServer::Response;

namespace {

// The keyring service shared by the KeychainSecretStore of the tests and by keyringValue, so a
// test reads back just what the app under test stored.
const QString kService = QStringLiteral("corvel-test-home");

// Every log line of the run, to look for secrets in.
QStringList& logLines() {
  // Built at the first call, so the message handler can append to it however early a message
  // comes.
  static QStringList lines;
  return lines;
}
// The handler in place before recordLog. Messages are passed on to it, and cleanupTestCase puts it
// back.
QtMessageHandler g_previousHandler = nullptr;
void recordLog(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  logLines() << message;
  if (g_previousHandler) g_previousHandler(type, context, message);
}

// The folder in which pauseAndResume leaves an envelope and from which the home drains it. It lies
// outside AppEnv's own objects, so a test that needs it empty clears it first.
QString envelopeDir() { return AppGroupBridge::defaultContainerDir() + QStringLiteral("/capture_queue"); }

// Puts the note "s1" in the server's feed. The damage tests look for that id after a rebuild, as
// proof that the library was filled from the server.
void putServerNote(Server& server) {
  server.feed.putNote("s1", R"({"id":"s1","title":"From the server","body":"From the server","tags":[],"created_at":"2030-01-01T00:00:00.000Z","updated_at":"2030-01-01T00:00:00.000Z"})");
}
// The path of "corvel.db" made anew with `notes` local notes, closed and checkpointed.
QString storedLibrary(int notes) {
  // Notes left by an earlier test would change the count and the size of the file, so the library
  // starts from no file at all.
  LocalStore::deleteDatabaseFile(QStringLiteral("corvel.db"));
  {
    // The store lives in this inner block alone: the test's own reference is gone before the
    // second open below.
    auto store = LocalStore::open(QStringLiteral("corvel.db"));
    // The 300 letters give the file its size. With 40 notes the texts come to 12,470 characters
    // (10 of 311 and 30 of 312), which carries the file past the 3 * 4096 = 12,288 bytes that the
    // damage test asks for.
    for (int i = 0; i < notes; ++i)
      store->upsertNoteLocal(QStringLiteral("# Local %1\n\n").arg(i) + QString(300, 'x'), {});
  }
  // The callers overwrite bytes of corvel.db itself, so the notes must be in the main file by then
  // and not still in the log beside it.
  LocalStore::open(QStringLiteral("corvel-test-idle.db"));  // closes and checkpoints it
  return QDir(LocalStore::documentsDirectory()).filePath(QStringLiteral("corvel.db"));
}
}  // namespace

// Each test starts the app in an AppEnv of its own, on the shared keychain, and judges it from
// outside: by the home's state, the preferences, the keyring and the requests a local Server
// counted. What the start reads (connection, preferences, server answers) must be set before
// env.start(). A Server is declared before the AppEnv, so that on the way out the app goes first
// and the server is still there while it closes.
class TestHome : public QObject {
  Q_OBJECT
  std::unique_ptr<KeychainSecretStore> _keychain;
  // StandIns is given the addresses of this and the next member, so they belong to the test object
  // and outlast the app of any single test.
  RecordingNotifications _notifications;
  FakeGeolocation _geolocation;

  // The leading :: is needed: the member hides the free function of the same name, and without it
  // the call with two arguments would not compile.
  std::optional<QString> keyringValue(const QString& key) { return ::keyringValue(kService, key); }

 private slots:
  void initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("corvel"));
    // The start is expected to hand this very text to AppInfo, which
    // startUpRunsInOrderOnTheCurrentLibrary compares.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    // Installed before the first app starts, so that the check in cleanupTestCase covers the log
    // of all the tests between.
    g_previousHandler = qInstallMessageHandler(recordLog);
    StandIns::setNotifications(&_notifications);
    StandIns::setGeolocation(&_geolocation);
    _keychain = std::make_unique<KeychainSecretStore>(kService);
  }
  // Runs after each test and data row, failed ones too, so the scale set by theTextScaleIsClamped
  // does not reach the next test.
  void cleanup() { TextScale::setSystemForTesting(1.0); }
  void cleanupTestCase() {
    // The old handler comes back before the loop: a message logged meanwhile would otherwise be
    // appended to the list being walked.
    qInstallMessageHandler(g_previousHandler);
    // Nothing the app wrote to the log names a token or a claim code.
    for (const QString& line : logLines()) {
      // This works by marks in the test data: a token such as "tok-SECRET-1" or a code such as
      // "CLAIM-CODE-1" is found by one search. A new test has to put the mark in its token to be
      // covered.
      QVERIFY2(!line.contains(QLatin1String("SECRET")), qPrintable(line));
      QVERIFY2(!line.contains(QLatin1String("CLAIM-CODE")), qPrintable(line));
    }
  }

  // --- Start-up ------------------------------------------------------------------

  void startUpRunsInOrderOnTheCurrentLibrary_data() {
    QTest::addColumn<bool>("otherLibrary");
    QTest::addColumn<QString>("file");
    QTest::newRow("empty registry") << false << "corvel.db";
    // The host of the library added last, other.example, is what the file name is made of, with an
    // underscore for the dot.
    QTest::newRow("another library is current") << true << "corvel_other_example.db";
  }
  void startUpRunsInOrderOnTheCurrentLibrary() {
    QFETCH(bool, otherLibrary);
    QFETCH(QString, file);
    AppEnv env(_keychain.get());
    if (otherLibrary) {
      // Both libraries are registered before the start, since the start chooses the database file.
      // The second one added is the current one, so a start that took the first would open another
      // file.
      QVERIFY(finish(Libraries::upsert(QStringLiteral("https://primary.example"), QStringLiteral("t1")), 10000));
      QVERIFY(finish(Libraries::upsert(QStringLiteral("https://other.example"), QStringLiteral("t2")), 10000));
    }
    env.start();
    // The steps are compared as a whole list in order. A step added, dropped or moved in the
    // start-up has to be changed here too.
    QCOMPARE(env.steps, (QStringList{"client", "store " + file, "appGroup", "appearance", "hostingMode",
                                      "pinnedTags", "prefs", "attachmentCache", "version", "root"}));
    QCOMPARE(env.home()->store()->dbFile(), file);
    QVERIFY(QFile::exists(LocalStore::documentsDirectory() + u'/' + file));
    QCOMPARE(AppInfo::version(), QStringLiteral("1.2.3"));
    // The connection went to the app group, and the root view fills the host.
    QTRY_VERIFY(!env.appSide.callsOn(QStringLiteral("corvel/appgroup")).isEmpty());
    // One writeConfig among the calls on the channel is enough; its place and how often it comes
    // are left open.
    bool wrote = false;
    for (const auto& call : env.appSide.callsOn(QStringLiteral("corvel/appgroup")))
      wrote = wrote || call.method == QLatin1String("writeConfig");
    QVERIFY(wrote);
    QCOMPARE(env.app->parentWidget(), env.window->host());
    // The home is the bottom route, which the navigator's depth of 1 stands for in the later
    // tests.
    QCOMPARE(env.nav()->first(), env.home());
  }

  void theWelcomeShowsOnlyWithoutServerAndUnseen_data() {
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("seen");
    QTest::addColumn<bool>("welcome");
    // The welcome needs both conditions: the rows below take away one of them at a time, and
    // either is enough to go straight to the shell.
    QTest::newRow("first start") << false << false << true;
    QTest::newRow("welcome seen") << false << true << false;
    QTest::newRow("server, welcome never seen") << true << false << false;
  }
  void theWelcomeShowsOnlyWithoutServerAndUnseen() {
    QFETCH(bool, configured);
    QFETCH(bool, seen);
    QFETCH(bool, welcome);
    Server server;
    AppEnv env(_keychain.get());
    if (configured) env.configure(server.http.baseUrl(), QStringLiteral("tok-SECRET-1"));
    if (seen) env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.start();
    QCOMPARE(env.home()->showingWelcome(), welcome);
    // Welcome and shell exclude each other: the one not shown does not exist at all, so callers
    // must expect a null pointer from either getter.
    QCOMPARE(env.home()->welcome() != nullptr, welcome);
    QCOMPARE(env.home()->shell() != nullptr, !welcome);
    // That nothing is sent cannot be waited for, so the event loop runs for a while to give an
    // unwanted request the time to arrive.
    TestWait::run(100);
    if (!configured) {
      // No server: no stream, no sync run.
      QVERIFY(server.http.requests().isEmpty());
      QVERIFY(!env.home()->syncService()->isRunning());
    }
    if (welcome) {
      const int revision = env.ws().dataRevision();
      env.home()->welcome()->findChild<QAbstractButton*>(QStringLiteral("welcomeStartWriting"))->click();
      QTRY_VERIFY(!env.home()->showingWelcome());
      QVERIFY(env.home()->shell());
      // Exactly one step for the three seeded notes: the revision rises once for the whole batch,
      // not once a note.
      QCOMPARE(env.ws().dataRevision(), revision + 1);
      // "Just start writing" seeded the starter notes; they leave with this run's library.
      QCOMPARE(env.home()->store()->allNoteIds().size(), 3);
      // The app is deleted first so that it lets go of the database before the file is removed.
      // Left in place, the three notes would be found by the next test that opens corvel.db.
      // env.app empties itself on the deletion.
      delete env.app.data();
      LocalStore::deleteDatabaseFile(QStringLiteral("corvel.db"));
    }
  }

  void aConfiguredStartOpensTheStreamSyncsAndReadsThePinnedTags() {
    Server server;
    server.canopy = {QStringLiteral("projects/corvel"), QStringLiteral("home")};
    AppEnv env(_keychain.get());
    env.configure(server.http.baseUrl(), QStringLiteral("tok-SECRET-2"));
    env.start();
    QTRY_VERIFY_WITH_TIMEOUT(server.http.openStreams() == 1, 5000);
    // The server counts the stream as open before the app has to know of it, so the app's own view
    // is waited for separately.
    QTRY_VERIFY(env.home()->syncService()->connected.value());
    QTRY_VERIFY(server.hits(QStringLiteral("/sync/head")) >= 1);
    // Local pins are not set here, so the list must equal the server's, in the same order.
    QTRY_COMPARE(PinnedTagsStore::instance().value(), server.canopy);
    QVERIFY(!env.home()->banner()->isVisible());
  }

  // The pins made before the first connection stay, and the server gets them.
  void aFirstConnectionKeepsTheDevicesPins() {
    Server server;
    server.canopy = {QStringLiteral("home")};
    // The server side of the push: the list is replaced by the one in the request, so
    // server.canopy afterwards shows exactly what the app sent.
    server.http.route("PUT", QStringLiteral("/api/canopy"), [&server](const TestHttpServer::Request& r) {
      server.canopy.clear();
      for (const QJsonValue& t : r.json().toObject().value("tags").toArray()) server.canopy << t.toString();
      return TestHttpServer::Response::json(QByteArray("{}"));
    });
    AppEnv env(_keychain.get());
    env.prefs.setStringList(QStringLiteral("corvel.pinnedTags"), {QStringLiteral("work")});
    env.configure(server.http.baseUrl(), QStringLiteral("tok-SECRET-2"));
    env.start();
    // The expected merge has an order: the device's "work" first, then "home" from the server. The
    // list comparisons below would fail for the same tags the other way round.
    const QStringList both{QStringLiteral("work"), QStringLiteral("home")};
    QTRY_COMPARE(server.canopy, both);
    QTRY_VERIFY(server.hits(QStringLiteral("/sync/head")) >= 1);
    QTRY_COMPARE(PinnedTagsStore::instance().value(), both);
    // The merged list must reach the preferences as well, or the next start would show the old
    // pins.
    QCOMPARE(env.prefs.getStringList(QStringLiteral("corvel.pinnedTags")), std::optional<QStringList>(both));
  }

  // Notes merged by a run that is then refused (a 401 from the second page on) are shown
  // at once, not when something else happens to reload the list.
  void notesOfARunThatFailsLaterAreShown() {
    Server server;
    // One note a page puts "s1" and "s2" on different pages, so the run has merged the first when
    // the second is refused.
    server.feed.pageSize = 1;
    server.feed.putNote("s1", R"({"id":"s1","title":"First","body":"First","tags":["work"],"created_at":"2030-01-01T00:00:00.000Z","updated_at":"2030-01-01T00:00:00.000Z"})");
    server.feed.putNote("s2", R"({"id":"s2","title":"Second","body":"Second","tags":[],"created_at":"2030-01-01T00:00:00.000Z","updated_at":"2030-01-01T00:00:00.000Z"})");
    server.feed.failWith.insert(QStringLiteral("/sync/changes"), 401);
    // Counted from zero: request 0 for the changes succeeds and brings "s1", request 1 and those
    // after it get the 401.
    server.feed.faultsFrom.insert(QStringLiteral("/sync/changes"), 1);
    AppEnv env(_keychain.get());
    env.configure(server.http.baseUrl(), QStringLiteral("tok-SECRET-f"));
    env.start();
    // The refusal is waited for first. The row found after it comes from a run known to have
    // failed, not from one still going on.
    QTRY_VERIFY_WITH_TIMEOUT(env.home()->engine()->unauthorized.value(), 10000);
    NoteListPane* list = env.home()->shell()->listPane();
    QTRY_COMPARE(list->model()->rowCount(), 1);
    QVERIFY(env.home()->store()->getNote(QStringLiteral("s1")));
  }

  // A note the server sends in no readable form is skipped with one notice; the rest of
  // the feed arrives.
  void anUnreadableNoteIsSkippedWithOneNotice() {
    Server server;
    // The JSON id is null, so the record has no key to be stored under; "b1" is just the feed's
    // name for it. It is put before "s1" to show that the run goes on past it.
    server.feed.putNote("b1", R"({"id":null,"body":"no id"})");
    server.feed.putNote("s1", R"({"id":"s1","title":"Fine","body":"Fine","tags":[],"created_at":"2030-01-01T00:00:00.000Z","updated_at":"2030-01-01T00:00:00.000Z"})");
    AppEnv env(_keychain.get());
    env.configure(server.http.baseUrl(), QStringLiteral("tok-SECRET-u"));
    env.start();
    NoticeArea* area = NoticeArea::of(env.home());
    QTRY_COMPARE(area->current().text, QStringLiteral("A note from the server could not be read and was skipped."));
    QTRY_COMPARE(env.home()->shell()->listPane()->model()->rowCount(), 1);
    // The run stores the cursor once its pages are merged, after the list may already show them.
    QTRY_COMPARE(env.home()->store()->getCursor(server.http.baseUrl()), server.feed.head());
    // The next run that meets it again says nothing more.
    area->hideCurrent();
    // Putting "b1" again makes it a new change in the feed, so the next run is bound to meet it.
    // With the first notice hidden above, a notice showing afterwards could only be a second one.
    server.feed.putNote("b1", R"({"id":null,"body":"still no id"})");
    // The run is waited for to its end, which is what makes the check for no notice right after it
    // mean something.
    QVERIFY(finish(env.home()->engine()->syncNow(), 10000));
    QVERIFY(!area->isShowingNotice());
  }

  // Private files whatever the umask: the library's database and its folder, and the
  // preferences.
  void theLibraryAndPreferencesAreTheUsersAlone() {
    // With a umask of 0 the system takes no bits away, so a private mode can come from the app's
    // code alone. The umask belongs to the whole process and is put back at the end.
    const mode_t previous = umask(0);
    {
      AppEnv env(_keychain.get());
      // The preferences file is first made readable to group and others. The 0600 expected below
      // then shows that an existing file is narrowed, not just that a new one is created private.
      QFile::setPermissions(env.prefs.filePath(), QFileDevice::Permissions(0x6644));
      KeyValueStore reopened(env.prefs.filePath());
      env.start();
      // A write makes sure the log beside the database exists, whose mode is checked as well.
      env.home()->store()->upsertNoteLocal(QStringLiteral("written"), {});
      const QString dir = LocalStore::documentsDirectory();
      const QString db = dir + QLatin1Char('/') + env.home()->store()->dbFile();
      QCOMPARE(fileMode(dir), 0700);
      QCOMPARE(fileMode(db), 0600);
      QCOMPARE(fileMode(db + QStringLiteral("-wal")), 0600);
      QCOMPARE(fileMode(env.prefs.filePath()), 0600);
      QCOMPARE(fileMode(QFileInfo(env.prefs.filePath()).absolutePath()), 0700);
    }
    umask(previous);
  }

  // A database whose pages were overwritten is found at start: the user is told, a copy of
  // the damaged file stays beside it, and with a server the library is rebuilt from it.
  void aDamagedDatabaseIsReportedKeptAndRebuilt() {
    Server server;
    putServerNote(server);
    QDir dir(LocalStore::documentsDirectory());
    const QString path = storedLibrary(40);
    QByteArray damaged;
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadWrite));
      // The overwritten range is bytes 4096 to 12,287. The file must be longer than that, or the
      // write would extend it instead of damaging pages in its middle.
      QVERIFY(file.size() > 3 * 4096);
      // The first 4096 bytes stay whole, with the SQLite header in them: the file can still be
      // opened, and the damage lies in what it holds. The next test covers files that do not open.
      file.seek(4096);
      file.write(QByteArray(2 * 4096, '\xA5'));
      file.close();
      QVERIFY(file.open(QIODevice::ReadOnly));
      // Read back after the close has written the buffer out, this is the exact content the kept
      // copy is compared with.
      damaged = file.readAll();
    }
    AppEnv env(_keychain.get());
    env.configure(server.http.baseUrl(), QStringLiteral("tok-SECRET-d"));
    env.start();
    NoticeArea* area = NoticeArea::of(env.home());
    QTRY_VERIFY(area->current().text.startsWith(QStringLiteral("This library's database is damaged. A copy was kept as corvel.db.damaged-")));
    const QStringList copies = dir.entryList({QStringLiteral("corvel.db.damaged-*")}, QDir::Files);
    QVERIFY(!copies.isEmpty());
    // The pattern also matches the copy of a log. Cutting the name at "-wal" gives the database
    // copy whichever of the two comes first in the list.
    QFile copy(dir.filePath(copies.first().section(QStringLiteral("-wal"), 0, 0)));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QVERIFY(copy.readAll() == damaged);
    QVERIFY(logLines().join('\n').contains(QStringLiteral("is damaged")));
    QCOMPARE(area->actionButton()->text(), QStringLiteral("Rebuild from server"));
    area->actionButton()->click();
    // The store is asked for anew on each try, so it is found even if the rebuild puts another one
    // in place.
    QTRY_VERIFY_WITH_TIMEOUT(env.home()->store()->getNote(QStringLiteral("s1")), 10000);
    QVERIFY(!env.home()->store()->damage());
    // One row is the server's note alone: the 40 local notes of the damaged library are not
    // carried over by the rebuild.
    QTRY_COMPARE(env.home()->shell()->listPane()->model()->rowCount(), 1);
    for (const QString& name : dir.entryList({QStringLiteral("corvel.db.damaged-*")}, QDir::Files)) dir.remove(name);
  }

  // A database file SQLite cannot open at all: it is kept aside (with its log), the user
  // is told, and an empty library starts in its place, rebuilt from the server when there
  // is one.
  void anUnopenableDatabaseIsKeptAsideAndTheLibraryStartsEmpty_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("withServer");
    QTest::newRow("garbage, with a server") << "garbage" << true;
    QTest::newRow("cut short") << "truncated" << false;
    QTest::newRow("damaged header, with a server") << "header" << true;
  }
  void anUnopenableDatabaseIsKeptAsideAndTheLibraryStartsEmpty() {
    QFETCH(QString, damage);
    QFETCH(bool, withServer);
    Server server;
    putServerNote(server);
    QDir dir(LocalStore::documentsDirectory());
    // Copies left by an earlier row or run would spoil the count of exactly two files further
    // down.
    for (const QString& name : dir.entryList({QStringLiteral("corvel.db.damaged-*")}, QDir::Files)) dir.remove(name);
    const QString path = storedLibrary(20);
    QByteArray damaged;
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadWrite));
      if (damage == "garbage") {
        QByteArray noise;
        // A fixed pattern instead of random bytes, the same in each run: it begins 13, 151 (7932 %
        // 251) and repeats after 251 bytes. It does not begin as a SQLite file does.
        for (int i = 0; i < 20000; ++i) noise += char((i * 7919 + 13) % 251);
        // Emptied first, so that nothing of the old library remains behind the 20,000 bytes if the
        // file was longer.
        QVERIFY(file.resize(0));
        file.write(noise);
      } else if (damage == "truncated") {
        // 2000 bytes are less than the 4096 of one page: the header is intact, but even the first
        // page is incomplete.
        QVERIFY(file.resize(2000));
      } else {
        // Opening for reading and writing keeps the content and starts at position 0, so just the
        // first 16 bytes change and all pages behind them stay as they were.
        file.write(QByteArray(16, 'X'));  // the format's magic
      }
      file.close();
      QVERIFY(file.open(QIODevice::ReadOnly));
      damaged = file.readAll();
    }
    // The content need not be a real log: the test is that these bytes are kept beside the
    // database copy under a matching name, and that they do not get in the way of the new library.
    const QByteArray log("a log of the damaged file");
    {
      QFile wal(path + QStringLiteral("-wal"));
      QVERIFY(wal.open(QIODevice::WriteOnly));
      wal.write(log);
    }
    AppEnv env(_keychain.get());
    if (withServer) env.configure(server.http.baseUrl(), QStringLiteral("tok-SECRET-u"));
    env.start();
    // The start must come through to a home although the database did not open.
    QVERIFY(env.home());
    NoticeArea* area = NoticeArea::of(env.home());
    const QString told = QStringLiteral("This library's database could not be opened. A copy was kept as corvel.db.damaged-");
    QTRY_VERIFY(area->current().text.startsWith(told));
    QVERIFY(area->current().text.endsWith(QStringLiteral(", and an empty library was started in its place.")));
    const QStringList copies = dir.entryList({QStringLiteral("corvel.db.damaged-*")}, QDir::Files, QDir::Name);
    // The database and its log, nothing else. Sorted by name, the shorter one comes first, so
    // first() is the database and last() the log.
    QCOMPARE(copies.size(), 2);
    QCOMPARE(copies.last(), copies.first() + QStringLiteral("-wal"));
    // Eight digits, a dash and six digits, with the end anchored: the name has no further suffix,
    // and the notice quotes it as it is on disk.
    QVERIFY(QRegularExpression(QStringLiteral("^corvel\\.db\\.damaged-\\d{8}-\\d{6}$")).match(copies.first()).hasMatch());
    QVERIFY(area->current().text.contains(copies.first()));
    QFile copy(dir.filePath(copies.first()));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QVERIFY(copy.readAll() == damaged);
    QFile copiedLog(dir.filePath(copies.last()));
    QVERIFY(copiedLog.open(QIODevice::ReadOnly));
    QCOMPARE(copiedLog.readAll(), log);
    QVERIFY(logLines().join('\n').contains(QStringLiteral("cannot be read")));
    // The new library is empty and takes notes; the damaged log went with its file.
    const std::shared_ptr<LocalStore> store = env.home()->store();
    QVERIFY(store);
    // A write that returns an id shows that the new file is in working order and that the old log
    // was not taken for its own.
    QVERIFY(store->upsertNoteLocal(QStringLiteral("# After"), {}).id.size() > 0);
    // Without a server there is nothing to rebuild from, so the notice must offer no action.
    if (!withServer) {
      QVERIFY(area->current().actionLabel.isEmpty());
    } else {
      QCOMPARE(area->actionButton()->text(), QStringLiteral("Rebuild from server"));
      area->actionButton()->click();
      QTRY_VERIFY_WITH_TIMEOUT(env.home()->store()->getNote(QStringLiteral("s1")), 10000);
      QVERIFY(!env.home()->store()->damage());
    }
    // The documents folder is shared by all the tests, so the copies are removed here.
    for (const QString& name : dir.entryList({QStringLiteral("corvel.db.damaged-*")}, QDir::Files)) dir.remove(name);
  }

  void aRefusedStreamShowsTheSignInBannerUntilAReload() {
    Server server;
    // Set before the start, so the very first attempt to open the stream is refused.
    server.streamStatus = 401;
    AppEnv env(_keychain.get());
    env.configure(server.http.baseUrl(), QStringLiteral("tok-SECRET-3"));
    env.start();
    SignInBanner* banner = env.home()->banner();
    // The banner follows from the server's answer, which arrives some time after start() has
    // returned.
    QTRY_VERIFY(banner->isVisible());
    QCOMPARE(banner->titleLabel()->text(), QStringLiteral("This device is no longer signed in."));
    QCOMPARE(banner->hintLabel()->text(),
             QStringLiteral("Settings → Hosting & Sync → Pair another, then paste a pairing link."));
    QCOMPARE(banner->reconnectButton()->text(), QStringLiteral("Reconnect"));
    // It stays across lifecycle changes.
    env.home()->didChangeAppLifecycleState(AppLifecycleState::hidden);
    env.home()->didChangeAppLifecycleState(AppLifecycleState::resumed);
    QVERIFY(banner->isVisible());
    // Reconnect opens the settings on top of the home; the pop after the check brings the home
    // back for the reload.
    banner->reconnectButton()->click();
    QVERIFY(qobject_cast<SettingsScreen*>(env.nav()->top()));
    env.nav()->maybePop();
    // A configuration change restarts the stream and hides the banner.
    server.streamStatus = 200;
    // The server accepts again before the reload. With the 401 still set, the restarted stream
    // would be refused and the banner would return.
    QVERIFY(finish(env.home()->reloadAfterConfig()));
    // Checked without waiting: the banner must be gone when the reload is finished, not just once
    // the stream is connected.
    QVERIFY(!banner->isVisible());
    QTRY_VERIFY(env.home()->syncService()->connected.value());
  }

  // --- Configuration reload ----------------------------------------------------------

  void aReloadOnTheSameFileKeepsEngineAndStream() {
    Server server;
    AppEnv env(_keychain.get());
    env.configure(server.http.baseUrl(), QStringLiteral("tok-SECRET-4"));
    env.start();
    // Engine, service and store are remembered as they are now; the comparisons after the reload
    // are by identity, since an equal but new object would mean the stream was cut for nothing.
    SyncEngine* engine = env.home()->engine();
    SyncService* service = env.home()->syncService();
    const auto store = env.home()->store();
    QTRY_VERIFY(service->connected.value());
    // The run of the start is over: a run asked for meanwhile would be dropped.
    QTRY_VERIFY(server.hits(QStringLiteral("/sync/head")) >= 1);
    QTRY_VERIFY(!engine->isBusy());
    // Taken once the first run is over, so a higher count at the end can come from the reload
    // alone.
    const int heads = server.hits(QStringLiteral("/sync/head"));
    const int revision = env.ws().dataRevision();
    QVERIFY(finish(env.home()->reloadAfterConfig()));
    QCOMPARE(env.home()->engine(), engine);
    QCOMPARE(env.home()->syncService(), service);
    QCOMPARE(env.home()->store(), store);
    QVERIFY(env.ws().dataRevision() > revision);
    QTRY_VERIFY(server.hits(QStringLiteral("/sync/head")) > heads);
  }

  // The order of a switch matters: the old stream stops and the old store closes, the new file is
  // opened, and the new engine is announced before its stream runs. The lambda on engineAttached
  // checks this from within the reload, where the state in between can still be seen.
  void aLibrarySwitchOpensTheNewFileBeforeNewEngineAndStream() {
    Server first;
    Server second;
    AppEnv env(_keychain.get());
    env.configure(first.http.baseUrl(), QStringLiteral("tok-SECRET-5"));
    QVERIFY(finish(Libraries::upsert(first.http.baseUrl(), QStringLiteral("tok-SECRET-5")), 10000));
    env.start();
    Home* home = env.home();
    const QString firstFile = home->store()->dbFile();
    // QPointers turn null when their object is deleted, so the checks at the end can tell "stopped
    // but still there" from "gone".
    QPointer<SyncService> oldService = home->syncService();
    QPointer<SyncEngine> oldEngine = home->engine();
    // A weak reference, because a shared one held here would itself keep the old store alive
    // through the switch.
    std::weak_ptr<LocalStore> oldStore = home->store();
    QTRY_VERIFY(oldService->connected.value());
    // No note of this id is stored; the selection is just a mark by which to see that the
    // workspace outlives the switch.
    home->workspace()->selectNote(QStringLiteral("01KEEP"));

    QStringList order;
    // Connected before the reload, which emits the signal while it runs. A failing QVERIFY in here
    // leaves the lambda and marks the test as failed.
    connect(home, &Home::engineAttached, this, [&] {
      order << QStringLiteral("attached");
      QVERIFY(oldService && !oldService->isRunning());
      // Either is enough: the old store is destroyed, or somebody still holds it but it is closed.
      QVERIFY(oldStore.expired() || !oldStore.lock()->isOpen());
      QCOMPARE(home->store()->dbFile(), Home::databaseFile(env.prefs));
      // The new service exists but is not started yet, so a listener can connect to it here
      // without missing its first events.
      QVERIFY(!home->syncService()->isRunning());
    });
    // Waits out a last run on the old engine, so that none is under way when the switch begins.
    QVERIFY(finish(home->engine()->syncNow()));
    // A second client on the same preferences and secrets writes the new connection behind the
    // home's back. The home learns of it from the reload.
    CorvelClient client(&env.prefs, env.secrets);
    QVERIFY(finish(client.loadToken()));
    QVERIFY(finish(client.saveConfig(second.http.baseUrl(), QStringLiteral("tok-SECRET-6")), 10000));
    QVERIFY(finish(Libraries::upsert(second.http.baseUrl(), QStringLiteral("tok-SECRET-6")), 10000));
    QVERIFY(finish(home->reloadAfterConfig(), 10000));
    // One entry: the switch announces the new engine once, not once for each part it replaces.
    QCOMPARE(order, QStringList{QStringLiteral("attached")});
    QVERIFY(home->store()->dbFile() != firstFile);
    QVERIFY(home->syncService() != oldService);
    // Disposed, but still there for a screen that holds it.
    QVERIFY(oldService && oldEngine);
    QVERIFY(!oldService->isRunning());
    // A screen that still holds the old engine may ask it for a run: the future must finish even
    // though the engine is disposed, or that screen would wait for ever.
    QVERIFY(finish(oldEngine->syncNow()));
    QTRY_VERIFY(home->syncService()->connected.value());
    QCOMPARE(second.http.openStreams(), 1);
    // The first server notices the closed connection a little later, hence the waiting comparison
    // here.
    QTRY_COMPARE(first.http.openStreams(), 0);
    // The workspace and its selection stay; the shell is made anew for the new store.
    QCOMPARE(home->workspace()->selectedNoteId(), std::optional<QString>(QStringLiteral("01KEEP")));
    QVERIFY(home->shell());
  }

  void aReloadWithoutServerStopsTheStream() {
    Server server;
    AppEnv env(_keychain.get());
    env.configure(server.http.baseUrl(), QStringLiteral("tok-SECRET-7"));
    env.start();
    QTRY_VERIFY(env.home()->syncService()->connected.value());
    // The first run must be over before the count is taken below, or its own request could be
    // mistaken for one made after the reload.
    QTRY_VERIFY(server.hits(QStringLiteral("/sync/head")) >= 1);
    QTRY_VERIFY(!env.home()->engine()->isBusy());
    // An empty address stands for no server. Nothing happens on this change by itself; the reload
    // has to read it.
    env.prefs.setString(QStringLiteral("corvel.baseUrl"), QString());
    const int heads = server.hits(QStringLiteral("/sync/head"));
    QVERIFY(finish(env.home()->reloadAfterConfig()));
    QVERIFY(!env.home()->syncService()->isRunning());
    // Time for an unwanted run to reach the server before the count is compared.
    TestWait::run(100);
    QCOMPARE(server.hits(QStringLiteral("/sync/head")), heads);
  }

  // --- Lifecycle and the capture queue -------------------------------------------------

  void pauseAndResume() {
    Server server;
    AppEnv env(_keychain.get());
    env.configure(server.http.baseUrl(), QStringLiteral("tok-SECRET-8"));
    env.start();
    SyncService* service = env.home()->syncService();
    QTRY_VERIFY(service->connected.value());
    QTRY_VERIFY(server.hits(QStringLiteral("/sync/head")) >= 1);
    QTRY_VERIFY(!env.home()->engine()->isBusy());
    // A page the clipper left while the app was away.
    QVERIFY(QDir().mkpath(envelopeDir()));
    // Envelopes are files the app picks up by itself, so this one is written complete and closed
    // before the app resumes.
    QFile envelope(envelopeDir() + QStringLiteral("/0001.json"));
    QVERIFY(envelope.open(QIODevice::WriteOnly));
    envelope.write(QJsonDocument(QJsonObject{{"url", "https://example.com/a"},
                                             {"title", "Clipped"},
                                             {"markdown", "Clipped page"}})
                       .toJson());
    envelope.close();
    // The route answers with a finished note, which is what lets the drain count the envelope as
    // delivered and delete it.
    server.http.route("POST", QStringLiteral("/api/capture"), [](const TestHttpServer::Request&) {
      return Response::json(QJsonObject{{"id", "01CAPTURED"},
                                        {"title", "Clipped"},
                                        {"body", "Clipped page"},
                                        {"tags", QJsonArray()},
                                        {"created_at", "2030-01-01T00:00:00.000Z"},
                                        {"updated_at", "2030-01-01T00:00:00.000Z"}});
    });

    // The app's side is paused at once, so both checks come without waiting; the server sees its
    // stream close later.
    env.home()->didChangeAppLifecycleState(AppLifecycleState::hidden);
    QVERIFY(service->isPaused());
    QVERIFY(!service->connected.value());
    QTRY_COMPARE(server.http.openStreams(), 0);
    const int heads = server.hits(QStringLiteral("/sync/head"));
    const int revision = env.ws().dataRevision();
    // On the way back "inactive" comes before "resumed". The stream must stay paused until the
    // latter.
    env.home()->didChangeAppLifecycleState(AppLifecycleState::inactive);
    QVERIFY(service->isPaused());

    env.home()->didChangeAppLifecycleState(AppLifecycleState::resumed);
    QVERIFY(!service->isPaused());
    QTRY_VERIFY(service->connected.value());
    QTRY_VERIFY(server.hits(QStringLiteral("/sync/head")) > heads);
    // One envelope, one request: the resume must not send it a second time.
    QTRY_COMPARE(server.hits(QStringLiteral("/api/capture")), 1);
    // The file goes after the server has the page, so its absence marks the end of the drain and
    // the revision can be compared directly.
    QTRY_VERIFY(!QFile::exists(envelopeDir() + QStringLiteral("/0001.json")));
    QVERIFY(env.ws().dataRevision() > revision);
  }

  // Here nobody calls didChangeAppLifecycleState: the window is really minimised and shown, which
  // tests the path from the window's state to the stream.
  void theWindowHiddenPausesTheStream() {
    Server server;
    AppEnv env(_keychain.get());
    env.configure(server.http.baseUrl(), QStringLiteral("tok-SECRET-9"));
    env.start();
    env.window->activateWindow();
    // The window must be active before it is minimised, or there would be no change of state to
    // react to.
    QVERIFY(QTest::qWaitForWindowActive(env.window));
    SyncService* service = env.home()->syncService();
    QTRY_VERIFY(service->connected.value());
    env.window->showMinimized();
    QTRY_VERIFY(service->isPaused());
    env.window->showNormal();
    env.window->activateWindow();
    QTRY_VERIFY(!service->isPaused());
    QTRY_VERIFY(service->connected.value());
  }

  void anEmptyDrainLeavesTheRevision() {
    AppEnv env(_keychain.get());
    env.start();
    // The folder may hold envelopes from another test. It is removed and made anew, so that the
    // drain finds an existing folder with nothing in it.
    QDir(envelopeDir()).removeRecursively();
    QVERIFY(QDir().mkpath(envelopeDir()));
    const int revision = env.ws().dataRevision();
    QVERIFY(finish(env.home()->drainCaptureQueue()));
    // A higher revision makes the views reload, so a drain that brought nothing must leave it
    // alone.
    QCOMPARE(env.ws().dataRevision(), revision);
  }

  // --- Menu commands ---------------------------------------------------------------

  void menuCommandsActOnTheWorkspace() {
    AppEnv env(_keychain.get());
    // With the welcome seen the home starts with its shell, which the commands on columns and
    // search need.
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.start();
    WorkspaceController& ws = env.ws();
    env.menu(QStringLiteral("newTask"));
    QVERIFY(ws.composingNew());
    QCOMPARE(ws.composeStatus(), std::optional<QString>(QStringLiteral("todo")));
    // composingNew() is already true from here on, so the serial is what tells a newly started
    // note from the one before.
    const int serial = ws.composeSerial();
    env.menu(QStringLiteral("openSettings"));
    QVERIFY(qobject_cast<SettingsScreen*>(env.nav()->top()));
    // "toggleTags" acts behind the settings and leaves them open.
    const bool tags = ws.tagsColumnVisible();
    env.menu(QStringLiteral("toggleTags"));
    QCOMPARE(ws.tagsColumnVisible(), !tags);
    // The column's state goes to the preferences along with the workspace, so it holds for the
    // next start too.
    QCOMPARE(AppPrefs::shellTagsVisible().value(), !tags);
    QVERIFY(qobject_cast<SettingsScreen*>(env.nav()->top()));
    // "newNote" closes them first.
    env.menu(QStringLiteral("newNote"));
    QCOMPARE(env.nav()->depth(), 1);
    QCOMPARE(ws.composeSerial(), serial + 1);
    QCOMPARE(ws.composeStatus(), std::nullopt);
    env.menu(QStringLiteral("toggleNotes"));
    QVERIFY(!ws.notesColumnVisible());
    env.menu(QStringLiteral("toggleNotes"));
    QVERIFY(ws.notesColumnVisible());
    env.menu(QStringLiteral("focusNote"));
    QVERIFY(!ws.notesColumnVisible());
    // An unknown command is ignored: the steps below go on from the state focusNote left, with the
    // notes column hidden.
    env.menu(QStringLiteral("noSuchCommand"));
    // "focusSearch" reaches the list's search field.
    env.menu(QStringLiteral("toggleNotes"));
    // The notes column had to come back first, since focusNote hid it and a hidden field cannot
    // take the focus.
    env.menu(QStringLiteral("focusSearch"));
    QTRY_VERIFY(env.home()->shell()->listPane()->findChild<QWidget*>(QStringLiteral("searchField"))->hasFocus());

    // Once the home route is gone, every command is ignored.
    delete env.app.data();
    // The window and its channels outlive the app view here, so commands can still come in and
    // must find nobody to act on.
    QVERIFY(!env.app);
    env.menu(QStringLiteral("newNote"));
    env.menu(QStringLiteral("openSettings"));
  }

  void theMenuBarSendsItsCommandsToTheHome() {
    AppEnv env(_keychain.get());
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.start();
    QAction* newNote = nullptr;
    // The action is found by its key, Ctrl+N, so a new label or another place in the menu does not
    // break the test.
    for (QAction* a : env.window->menuBar()->findChildren<QAction*>())
      if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_N)) newNote = a;
    QVERIFY(newNote);
    newNote->trigger();
    QTRY_VERIFY(env.ws().composingNew());
  }

  // --- Links --------------------------------------------------------------------------

  void aConfirmedPairingLinkConnects() {
    Server server;
    AppEnv env(_keychain.get());
    env.start();
    QVERIFY(env.home()->showingWelcome());
    // The address is percent-encoded because its colons and slashes would otherwise stand bare in
    // the query; ":" becomes %3A and "/" becomes %2F.
    const QString link = QStringLiteral("corvel://pair?host=%1&token=tok-SECRET-pair")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(server.http.baseUrl())));
    QSignalSpy handled(env.home(), &Home::linkHandled);
    env.deliver(link);
    QVERIFY(env.answer(true));
    // linkHandled comes when the whole work for a link is done, reload included, so the checks
    // below need no waiting of their own.
    QTRY_COMPARE(handled.size(), 1);
    QCOMPARE(env.prefs.getString(QStringLiteral("corvel.baseUrl")), std::optional<QString>(server.http.baseUrl()));
    QCOMPARE(keyringValue(QStringLiteral("corvel.token")), std::optional<QString>(QStringLiteral("tok-SECRET-pair")));
    QCOMPARE(Libraries::currentId(env.prefs), std::optional<QString>(CorvelLibrary::idFromHost(server.http.baseUrl())));
    QVERIFY(AppPrefs::welcomeSeen());
    QVERIFY(!env.home()->showingWelcome());
    // The reload starts the stream on the new connection.
    QTRY_VERIFY(env.home()->syncService()->connected.value());
    // The token never reached a file in the clear.
    QFile conf(env.prefs.filePath());
    QVERIFY(conf.open(QIODevice::ReadOnly));
    QVERIFY(!conf.readAll().contains("tok-SECRET-pair"));
  }

  // The dialog shows scheme, host and port, so the path "/base" of the first row is dropped. The
  // warning is for plain http to a public host; this machine and the local network are exempt.
  void theDialogNamesTheHostAndWarnsOfPlainHttp_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("warns");
    QTest::newRow("https") << "https://notes.example/base" << "https://notes.example" << false;
    QTest::newRow("plain http to the internet") << "http://notes.example:8080" << "http://notes.example:8080" << true;
    QTest::newRow("plain http on this machine") << "http://127.0.0.1:8787" << "http://127.0.0.1:8787" << false;
    QTest::newRow("plain http on the local network") << "http://192.168.1.5" << "http://192.168.1.5" << false;
  }
  void theDialogNamesTheHostAndWarnsOfPlainHttp() {
    QFETCH(QString, host);
    QFETCH(QString, shown);
    QFETCH(bool, warns);
    AppEnv env(_keychain.get());
    env.start();
    QSignalSpy handled(env.home(), &Home::linkHandled);
    env.deliver(QStringLiteral("corvel://pair?host=%1&token=tok-SECRET-x")
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(host))));
    QTRY_VERIFY(env.dialog());
    ModalLayer* layer = env.dialog();
    QCOMPARE(layer->content()->findChild<QLabel*>(QStringLiteral("serverAddress"))->text(), shown);
    // The warning label is created when it is needed, so whether it exists is the answer.
    QCOMPARE(layer->content()->findChild<QLabel*>(QStringLiteral("insecureWarning")) != nullptr, warns);
    // The dialog must not show the token in any of its texts.
    for (QLabel* label : layer->content()->findChildren<QLabel*>())
      QVERIFY(!label->text().contains(QLatin1String("SECRET")));
    // Cancelling changes nothing, not even the welcome.
    QVERIFY(env.answer(false));
    // A declined link is reported as handled too; otherwise the links waiting behind it would be
    // stuck.
    QTRY_COMPARE(handled.size(), 1);
    QVERIFY(!env.prefs.contains(QStringLiteral("corvel.baseUrl")));
    QVERIFY(Libraries::all(env.prefs).isEmpty());
    QVERIFY(!AppPrefs::welcomeSeen());
    QVERIFY(env.home()->showingWelcome());
  }

  // The host as it will be used: no invisible or direction-changing characters, an IDN
  // also in its ASCII form, a long one cut in the middle with the whole on hover.
  void theDialogShowsTheHostAsItWillBeUsed_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("ascii");
    QString longHost;
    // Four labels of 60 letters with their dots and "example" make 4 * 61 + 7 = 251 characters.
    // That is still a valid host name, but far too wide for the dialog.
    for (int i = 0; i < 4; ++i) longHost += QString(60, QChar('a' + i)) + '.';
    longHost += "example";
    // The direction-changing character stands in the path, which is not shown, so the real host is
    // left and the link is still usable.
    QTest::newRow("reversed path") << QString::fromUtf8("https://evil.example/\u202Emoc.knab-ruoy//:sptth")
                                   << "https://evil.example" << "";
    // What stands before the @ is a user name, not the host, however much it looks like one.
    QTest::newRow("user information") << "https://your-bank.com@evil.example" << "https://evil.example" << "";
    QTest::newRow("unicode host") << QString::fromUtf8("https://bücher.example:8443") << QString::fromUtf8("https://bücher.example:8443")
                                  << "https://xn--bcher-kva.example:8443";
    // Given in ASCII, the name is decoded for the first line and the ASCII form goes on the
    // second, the same pair as in the row above but for the port.
    QTest::newRow("ascii form of an idn") << "https://xn--bcher-kva.example" << QString::fromUtf8("https://bücher.example")
                                          << "https://xn--bcher-kva.example";
    QTest::newRow("zero-width space") << QString::fromUtf8("https://a\u200Bb.example") << "https://ab.example" << "";
    QTest::newRow("long host") << "https://" + longHost << "https://" + longHost << "";
    // The number after the first colon would be a password, not a port: the host is the short name
    // after the @.
    QTest::newRow("user information on plain http") << "http://127.0.0.1:9@evil" << "http://evil" << "";
  }
  void theDialogShowsTheHostAsItWillBeUsed() {
    QFETCH(QString, host);
    QFETCH(QString, shown);
    QFETCH(QString, ascii);
    AppEnv env(_keychain.get());
    env.start();
    QSignalSpy handled(env.home(), &Home::linkHandled);
    env.deliver(QStringLiteral("corvel://pair?host=%1&token=tok-SECRET-x").arg(QString::fromLatin1(QUrl::toPercentEncoding(host))));
    QTRY_VERIFY(env.dialog());
    ModalLayer* layer = env.dialog();
    auto* address = layer->content()->findChild<QLabel*>(QStringLiteral("serverAddress"));
    // The tooltip holds the address in full, so it is compared first. The visible text may be
    // shortened.
    QCOMPARE(address->toolTip(), shown);
    const QString text = address->text();
    // A differing text is allowed just as a cut one: it has the ellipsis (U+2026) and is shorter
    // than the whole.
    if (text != shown) QVERIFY2(text.contains(QChar(0x2026)) && text.size() < shown.size(), qPrintable(text));
    QVERIFY(address->sizeHint().width() <= layer->content()->width());
    QVERIFY(address->textInteractionFlags() & Qt::TextSelectableByMouse);
    auto* asciiLine = layer->content()->findChild<QLabel*>(QStringLiteral("serverAddressAscii"));
    // No second label counts as an empty text, which is what the rows without an ASCII form
    // expect.
    QCOMPARE(asciiLine ? asciiLine->toolTip() : QString(), ascii);
    // Every line of it shows at its full height.
    QTRY_VERIFY(layer->isSettled());
    for (QLabel* label : layer->content()->findChildren<QLabel*>())
      if (label->isVisible() && !label->text().isEmpty()) QVERIFY2(showsWholeText(label), qPrintable(label->text()));
    QVERIFY(env.answer(false));
    QTRY_COMPARE(handled.size(), 1);
  }

  // A pairing link whose host is no http or https server is refused with a notice: no
  // dialog offers to connect, nothing is saved.
  void aPairingLinkToNoWebServerIsRefused_data() {
    QTest::addColumn<QString>("host");
    QTest::newRow("javascript") << "javascript:alert(1)";
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("line break") << "https://your-bank.com\r\n.evil.example";
    // Here the direction-changing character is in the host itself. That is refused, while the same
    // character in the path of an address is merely left out.
    QTest::newRow("right-to-left override") << QString::fromUtf8("https://\u202Eelpmaxe.live");
    QTest::newRow("no scheme") << "notes.example";
    // 120 * 1024 = 122,880 letters: far beyond any valid host name, and the refusal must come
    // without laying such a text out in a dialog.
    QTest::newRow("120 KB host") << "https://" + QString(120 * 1024, 'a') + ".com";
  }
  void aPairingLinkToNoWebServerIsRefused() {
    QFETCH(QString, host);
    AppEnv env(_keychain.get());
    env.start();
    QSignalSpy handled(env.home(), &Home::linkHandled);
    env.deliver(QStringLiteral("corvel://pair?host=%1&token=tok-SECRET-x").arg(QString::fromLatin1(QUrl::toPercentEncoding(host))));
    // Handled without anybody answering: once this has arrived, the missing dialog is final and
    // not just late.
    QTRY_COMPARE(handled.size(), 1);
    QVERIFY(!env.dialog());
    QCOMPARE(NoticeArea::of(env.home())->current().text,
             QStringLiteral("This pairing link cannot be used: it needs an http or https server address and a token."));
    QVERIFY(!env.prefs.contains(QStringLiteral("corvel.baseUrl")));
    QVERIFY(env.home()->showingWelcome());
  }

  // Links wait in a queue, and the next one starts when the one before is done, dialog and reload
  // included. All three are delivered before the first answer, so they really have to wait.
  void linksAreHandledOneAtATimeInOrder() {
    Server first;
    Server second;
    AppEnv env(_keychain.get());
    env.start();
    auto pair = [](const Server& s, const char* token) {
      return QStringLiteral("corvel://pair?host=%1&token=%2")
          .arg(QString::fromLatin1(QUrl::toPercentEncoding(s.http.baseUrl())), QLatin1String(token));
    };
    QSignalSpy handled(env.home(), &Home::linkHandled);
    env.deliver(pair(first, "tok-SECRET-a"));
    env.deliver(pair(second, "tok-SECRET-b"));
    env.deliver(QStringLiteral("corvel://note/01NOTE"));
    QVERIFY(env.answer(true));
    // The second dialog opens only once the first link is done.
    QTRY_COMPARE(handled.size(), 1);
    // The second pairing is unanswered at this point, so the first server must still be the
    // configured one.
    QCOMPARE(env.prefs.getString(QStringLiteral("corvel.baseUrl")), std::optional<QString>(first.http.baseUrl()));
    QVERIFY(env.answer(true));
    // All three are done after two answers: the note link opens no dialog.
    QTRY_COMPARE(handled.size(), 3);
    QCOMPARE(env.prefs.getString(QStringLiteral("corvel.baseUrl")), std::optional<QString>(second.http.baseUrl()));
    // The second pairing adds a library and makes it current; the first one stays in the registry.
    QCOMPARE(Libraries::all(env.prefs).size(), 2);
    QCOMPARE(Libraries::currentId(env.prefs), std::optional<QString>(CorvelLibrary::idFromHost(second.http.baseUrl())));
    QCOMPARE(env.ws().selectedNoteId(), std::optional<QString>(QStringLiteral("01NOTE")));
  }

  void aRefusedClaimOnlyMarksTheWelcome() {
    Server cloud;
    // The claim is refused by the server after the user has agreed, which is the difference from
    // aCancelledClaimAsksNothing below.
    cloud.http.route("POST", QStringLiteral("/_corvel/handoff/claim"), [](const TestHttpServer::Request&) {
      return Response::json(QJsonObject{{"error", "That code has expired."}}, 403);
    });
    AppEnv env(_keychain.get());
    // Points the claim at the local test server. It must be set before the start like the other
    // preferences.
    env.prefs.setString(QStringLiteral("corvel.cloudBaseUrl"), cloud.http.baseUrl());
    env.start();
    QSignalSpy handled(env.home(), &Home::linkHandled);
    env.deliver(QStringLiteral("corvel://claim?email=ada%40example.com&code=CLAIM-CODE-1&account=ada"));
    QVERIFY(env.answer(true));
    QTRY_COMPARE(handled.size(), 1);
    QCOMPARE(cloud.hits(QStringLiteral("/_corvel/handoff/claim")), 1);
    // The code must travel in the JSON body of the one request.
    const QJsonObject body = cloud.http.requestsTo(QStringLiteral("/_corvel/handoff/claim")).first().json().toObject();
    QCOMPARE(body.value("code").toString(), QStringLiteral("CLAIM-CODE-1"));
    QVERIFY(!env.prefs.contains(QStringLiteral("corvel.baseUrl")));
    QVERIFY(Libraries::all(env.prefs).isEmpty());
    // Agreeing in the dialog is enough to be done with the welcome, even though the claim then
    // fails and no library is saved.
    QVERIFY(AppPrefs::welcomeSeen());
    QVERIFY(!env.home()->showingWelcome());
  }

  // Fields that are not text make an answer of the wrong shape: nothing is saved, the
  // welcome is done, and the link after it is handled.
  void aClaimAnswerOfTheWrongShapeStopsNoLaterLink_data() {
    QTest::addColumn<QByteArray>("answer");
    auto text = [](const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };
    const QString url = QStringLiteral("https://lib.example");
    // Each row spoils one thing: the url, the token, the optional address, or the object itself. A
    // good url and token do not save an answer whose address is a list.
    QTest::newRow("url a number") << text({{"url", 42}, {"token", "tok-SECRET-c1"}});
    QTest::newRow("token an object") << text({{"url", url}, {"token", QJsonObject{{"v", "x"}}}});
    QTest::newRow("address a list") << text({{"url", url}, {"token", "t"}, {"address", QJsonArray{1}}});
    QTest::newRow("not an object") << QJsonDocument(QJsonArray{url, "tok-SECRET-c2"}).toJson();
  }
  void aClaimAnswerOfTheWrongShapeStopsNoLaterLink() {
    QFETCH(QByteArray, answer);
    Server cloud;
    cloud.http.route("POST", QStringLiteral("/_corvel/handoff/claim"),
                     [answer](const TestHttpServer::Request&) { return Response::json(answer); });
    AppEnv env(_keychain.get());
    env.prefs.setString(QStringLiteral("corvel.cloudBaseUrl"), cloud.http.baseUrl());
    env.start();
    QSignalSpy handled(env.home(), &Home::linkHandled);
    env.deliver(QStringLiteral("corvel://claim?email=ada%40example.com&code=CLAIM-CODE-3"));
    // Delivered while the claim's dialog is still open, so it waits in the queue behind the claim
    // and shows whether the failure lets it through.
    env.deliver(QStringLiteral("corvel://note/01AFTER"));
    QVERIFY(env.answer(true));
    QTRY_COMPARE(handled.size(), 2);
    QCOMPARE(cloud.hits(QStringLiteral("/_corvel/handoff/claim")), 1);
    QCOMPARE(env.ws().selectedNoteId(), std::optional<QString>(QStringLiteral("01AFTER")));
    QVERIFY(!env.prefs.contains(QStringLiteral("corvel.baseUrl")));
    QVERIFY(Libraries::all(env.prefs).isEmpty());
    QVERIFY(AppPrefs::welcomeSeen());
    QVERIFY(!env.home()->showingWelcome());
  }

  void aCancelledClaimAsksNothing() {
    Server cloud;
    AppEnv env(_keychain.get());
    env.prefs.setString(QStringLiteral("corvel.cloudBaseUrl"), cloud.http.baseUrl());
    env.start();
    QSignalSpy handled(env.home(), &Home::linkHandled);
    env.deliver(QStringLiteral("corvel://claim?email=ada%40example.com&code=CLAIM-CODE-2"));
    QVERIFY(env.answer(false));
    QTRY_COMPARE(handled.size(), 1);
    // The claim is asked for after the dialog, so a cancelled one costs no request, and the
    // welcome stays for the next time.
    QCOMPARE(cloud.hits(QStringLiteral("/_corvel/handoff/claim")), 0);
    QVERIFY(!AppPrefs::welcomeSeen());
  }

  void aNoteLinkClosesTheSettingsAndSelectsTheNote() {
    AppEnv env(_keychain.get());
    env.start();
    QVERIFY(env.home()->showingWelcome());
    env.home()->openSettings();
    // The welcome belongs to the home route, so the settings above it make two.
    QCOMPARE(env.nav()->depth(), 2);
    QSignalSpy handled(env.home(), &Home::linkHandled);
    env.deliver(QStringLiteral("corvel://note/01HZXNOTE"));
    QTRY_COMPARE(handled.size(), 1);
    QCOMPARE(env.nav()->depth(), 1);
    QVERIFY(!env.home()->showingWelcome());
    QVERIFY(AppPrefs::welcomeSeen());
    // The note is not in the store; the link selects the id as given.
    QCOMPARE(env.ws().selectedNoteId(), std::optional<QString>(QStringLiteral("01HZXNOTE")));
    // A note link without an id, and other links, are ignored.
    env.deliver(QStringLiteral("corvel://note/%20"));
    env.deliver(QStringLiteral("corvel://elsewhere/x"));
    // Ignored links are reported as handled as well, 1 + 2 = 3. Waiting for that makes the
    // unchanged selection below a real result. The "%20" decodes to a blank, which counts as no
    // id.
    QTRY_COMPARE(handled.size(), 3);
    QCOMPARE(env.ws().selectedNoteId(), std::optional<QString>(QStringLiteral("01HZXNOTE")));
  }

  void linksQueuedBeforeReadyArriveOnceInOrder() {
    AppEnv env(_keychain.get());
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    // Delivered before the app exists: the runner's side keeps the links until the app says
    // "ready".
    env.deliver(QStringLiteral("corvel://note/01FIRST"));
    env.deliver(QStringLiteral("https://not.ours.example/"));
    env.deliver(QStringLiteral("corvel://note/01SECOND"));
    QStringList selected;
    env.start();
    // changed also comes for other things than the selection, so an id is recorded when it differs
    // from the last one. The connection is made right after start(), before the event loop can
    // bring the first link.
    connect(env.home()->workspace(), &WorkspaceController::changed, this, [&] {
      const auto id = env.home()->workspace()->selectedNoteId();
      if (id && (selected.isEmpty() || selected.last() != *id)) selected << *id;
    });
    QTRY_COMPARE(selected, (QStringList{QStringLiteral("01FIRST"), QStringLiteral("01SECOND")}));
    QVERIFY(env.window->links()->isReady());
    QVERIFY(env.window->links()->queued().isEmpty());
    // After "ready" the runner sends each link at once.
    env.deliver(QStringLiteral("corvel://note/01THIRD"));
    QTRY_COMPARE(selected.last(), QStringLiteral("01THIRD"));
    // The runner answers here, so one "ready" is enough; a second would mean that the app went on
    // asking after a success.
    int readies = 0;
    for (const auto& call : env.appSide.callsOn(QStringLiteral("corvel/links")))
      readies += call.method == QLatin1String("ready");
    QCOMPARE(readies, 1);
  }

  void readyIsAskedAgainWhileTheRunnerIsNotThere() {
    AppEnv env(_keychain.get());
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    // No handler on the runner's side yet: the first attempts fail.
    env.runnerSide.setHandler(QStringLiteral("corvel/links"), {});
    env.start();
    // Three calls show that failed attempts are repeated, not just made once.
    QTRY_VERIFY(env.appSide.callsOn(QStringLiteral("corvel/links")).size() >= 3);
    // A runner's end that turns up late, on the same channel. The next attempt of the app finds it
    // and gets the link it holds.
    CorvelLinks links;
    links.setChannel(std::make_unique<MethodChannel>(&env.runnerSide, QStringLiteral("corvel/links")));
    links.deliver(QStringLiteral("corvel://note/01LATE"));
    QTRY_COMPARE(env.ws().selectedNoteId(), std::optional<QString>(QStringLiteral("01LATE")));
    // Two more intervals, in which attempts that had not stopped would still show up in the count.
    TestWait::run(2 * Home::kReadyRetryMs);
    const auto calls = env.appSide.callsOn(QStringLiteral("corvel/links"));
    QVERIFY(calls.size() <= Home::kReadyAttempts);
  }

  void readyGivesUpAfterTwentyAttempts() {
    AppEnv env(_keychain.get());
    env.runnerSide.setHandler(QStringLiteral("corvel/links"), {});
    env.start();
    // All the attempts and their pauses, with half a second to spare. The exact count then shows
    // both that none was left out and that none came after the last.
    TestWait::run(Home::kReadyAttempts * Home::kReadyRetryMs + 500);
    QCOMPARE(env.appSide.callsOn(QStringLiteral("corvel/links")).size(), Home::kReadyAttempts);
  }

  // --- The root view -------------------------------------------------------------------

  void escapePopsPushedRoutesOnly() {
    AppEnv env(_keychain.get());
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.start();
    env.home()->openSettings();
    QCOMPARE(env.nav()->depth(), 2);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_Escape);
    QCOMPARE(env.nav()->depth(), 1);
    // After the pop possibly no widget has the focus, and keyClick needs one, so the app view
    // takes the key in that case.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : env.app.data(), Qt::Key_Escape);
    // The home is the last route and must not be popped: the window would be left without content.
    QCOMPARE(env.nav()->depth(), 1);
    QCOMPARE(env.nav()->top(), env.home());
  }

  void aChangeOfAppearanceFadesWithoutRestartingTheHome() {
    AppEnv env(_keychain.get());
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.start();
    Home* home = env.home();
    // A light appearance is set first, so the change to the dark one is a real change whatever was
    // in force before.
    QVERIFY(finish(AppAppearance::instance().set(*builtinById(QStringLiteral("paper")))));
    QVERIFY(!ThemeColors::current().dark);
    QVERIFY(finish(AppAppearance::instance().set(*builtinById(QStringLiteral("midnight")))));
    QVERIFY(ThemeColors::current().dark);
    // The transition exists while the colours fade and is gone afterwards, so it has to be looked
    // at before the event loop runs on.
    QVERIFY(env.app->themeTransition());
    QCOMPARE(env.app->themeTransition()->duration(), ShellLayout::kThemeChangeMs);
    QCOMPARE(env.home(), home);
    QTRY_VERIFY(!env.app->themeTransition());
  }

  void theTextScaleIsClamped_data() {
    QTest::addColumn<double>("system");
    QTest::addColumn<int>("barHeight");
    // The bar is 38 high at scale 1. A scale of 0.8 is raised to 1 and gives 38, 1.25 gives 47.5
    // rounded to 48, and 2.0 is cut to 1.5 and gives 57 instead of 76.
    QTest::newRow("below 1.0") << 0.8 << 38;
    QTest::newRow("1.25") << 1.25 << 48;
    QTest::newRow("above 1.5") << 2.0 << 57;
  }
  void theTextScaleIsClamped() {
    QFETCH(double, system);
    QFETCH(int, barHeight);
    // Set before the start, so the shell is built with this scale; cleanup puts it back to 1.
    TextScale::setSystemForTesting(system);
    AppEnv env(_keychain.get());
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.start();
    QCOMPARE(env.home()->shell()->titleBar()->height(), barHeight);
  }

  void screenshotOfTheMainWindow() {
    // The runner's window is never narrower than 960: only the wide layout shows in it.
    const QString dir =
        qEnvironmentVariable("CORVEL_BIN_DIR", QDir::currentPath()) + QStringLiteral("/../artefacts/shell");
    // QPixmap::save makes no folders, so without this a fresh tree would fail at the last line.
    QDir().mkpath(dir);
    AppEnv env(_keychain.get());
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.start();
    QVERIFY(finish(AppAppearance::instance().set(*builtinById(QStringLiteral("charcoal")))));
    // A picture taken during the fade would show colours between the two appearances.
    QTRY_VERIFY(!env.app->themeTransition());
    env.home()->workspace()->selectNote(QStringLiteral("01HZX"));
    // Lets the events that follow from the selection run, so the picture shows the window after
    // it.
    TestWait::run(50);
    QVERIFY(env.window->grab().save(dir + QStringLiteral("/app-window.png")));
  }
};

QTEST_MAIN(TestHome)
#include "tst_home.moc"
