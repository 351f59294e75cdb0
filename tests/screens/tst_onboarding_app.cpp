// test-options: KEYRING WEBENGINE TIMEOUT 300 LIBS corvel_runner corvel_app_harness
// The first start as `corvel` assembles it: on a new home the welcome screen shows, and
// its ways in end in the main window — writing locally with the starter notes, or
// paired with a server by a pasted link.
#include <QAbstractButton>
#include <QClipboard>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "app_env.h"
#include "app/api/sync_service.h"
#include "app/api/cloud_settings.h"
#include "app/screens/onboarding/claim_screen.h"
#include "app/screens/onboarding/pair_scan_screen.h"
#include "app/screens/onboarding/self_host_setup_screen.h"
#include "app/screens/onboarding/signup_screen.h"
#include "app/screens/onboarding/welcome_screen.h"
#include "app/services/app_prefs.h"
#include "app/util/app_links.h"
#include "support/shell_screenshots.h"
#include "support/test_wait.h"

// Drives the assembled app through its first start, from the welcome screen to the main window.
// Each test builds its own AppEnv on the one shared keychain store, starts it and works the
// widgets by object name, taking a newly opened screen from the top of env.nav(). Local Server
// objects stand in for the cloud or a self-hosted server, and where the cloud address matters it
// is written to the preferences before env.start(). Tests that finish the flow wait for
// home()->shell(), then check the current library, the sync requests or the number of notes.
class TestOnboardingApp : public QObject {
  Q_OBJECT
  std::unique_ptr<KeychainSecretStore> _keychain;

 private slots:
  // Qt Test runs this once before the first test. The store is a member because each AppEnv gets
  // only a raw pointer to it, so it has to outlive them.
  void initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("corvel"));
    _keychain = std::make_unique<KeychainSecretStore>(QStringLiteral("corvel-test-onboarding"));
  }
  // Every test starts on a new home's empty library.
  void cleanup() { LocalStore::deleteDatabaseFile(QStringLiteral("corvel.db")); }

  void aNewHomeShowsTheWelcome() {
    AppEnv env(_keychain.get());
    env.start();
    WelcomeScreen* welcome = env.home()->welcome();
    QVERIFY(welcome);
    QTRY_VERIFY(welcome->isVisible());
    // The name doubles as the failure message, so a missing, hidden or disabled choice is named in
    // the test output.
    for (const char* name : {"welcomeCloud", "welcomeClaim", "welcomePair", "welcomeStartWriting", "welcomeSelfHost"}) {
      auto* choice = welcome->findChild<QAbstractButton*>(QString::fromLatin1(name));
      QVERIFY2(choice && choice->isVisible() && choice->isEnabled(), name);
    }
    // A fixed size makes the fit check below repeatable. The short run of the event loop lets the
    // resize and layout take effect before the picture is taken and the scroll range is read.
    env.window->resize(1100, 820);
    TestWait::run(100);
    const QString path = saveScreenshot(env.window, QStringLiteral("welcome"));
    QVERIFY2(QImage(path).size().isValid(), qPrintable(path));
    // Everything fits: no scroll bar.
    auto* scroll = welcome->findChild<QScrollArea*>(QStringLiteral("welcomeScroll"));
    QVERIFY(scroll);
    // A maximum of 0 means the content is no taller than the viewport. The range is checked as
    // well as the visibility because a scroll bar can be hidden while its content still overflows.
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
  }

  // A claim from the welcome: the library recorded and synced, the main window shown.
  void aClaimFromTheWelcomeEndsSyncing() {
    Server server;
    const QString host = server.http.baseUrl();
    // The reply names this same server as the library's address, so the claim and the sync that
    // follows both arrive here. The host is captured by value, so the handler holds its own copy.
    server.http.route("POST", "/_corvel/handoff/claim", [host](const TestHttpServer::Request&) {
      return TestHttpServer::Response::json(QJsonObject{{"url", host}, {"token", "tok-SECRET-claim"}});
    });
    AppEnv env(_keychain.get());
    env.prefs.setString(CloudSettings::baseUrlKey(), host);
    env.start();
    env.home()->welcome()->findChild<QAbstractButton*>(QStringLiteral("welcomeClaim"))->click();
    ClaimScreen* claim = nullptr;
    // QTRY_VERIFY evaluates its expression again until it holds, so the assignment inside it picks
    // up the screen once it is on top. Until then qobject_cast gives null.
    QTRY_VERIFY((claim = qobject_cast<ClaimScreen*>(env.nav()->top())));
    claim->findChild<QLineEdit*>(QStringLiteral("claimEmail"))->setText(QStringLiteral("a@b.c"));
    claim->findChild<QLineEdit*>(QStringLiteral("claimCode"))->setText(QStringLiteral("123456"));
    claim->findChild<QPushButton*>(QStringLiteral("claimSubmit"))->click();
    QTRY_VERIFY(env.home()->shell());
    QCOMPARE(env.nav()->depth(), 1);
    QCOMPARE(server.http.requestsTo(QStringLiteral("/_corvel/handoff/claim")).size(), 1);
    // Comparing against an optional makes an unset library id fail the check instead of being
    // dereferenced.
    QCOMPARE(Libraries::currentId(env.prefs), std::optional<QString>(CorvelLibrary::idFromHost(host)));
    // Wait for the connection before reading the requests: first() must not be called on an empty
    // list. The header check then follows the token from the claim reply to the sync stream.
    QTRY_VERIFY(env.home()->syncService()->connected.value());
    QVERIFY(server.http.requestsTo(QStringLiteral("/sync/stream")).first().header("authorization") ==
            "Bearer tok-SECRET-claim");
  }

  // The self-hosted set-up from the welcome: the reserved host and the checked install
  // command shown, then paired by a link; the main window syncs with the own server.
  void aSelfHostedSetUpFromTheWelcomeEndsSyncing() {
    // Two servers keep the roles apart: this one registers the account and serves the install
    // script, while the other is the one paired with. The checks at the end can then tell which of
    // them the app syncs with.
    Server cloud;
    cloud.http.routeJson("POST", "/register", "{\"account\":\"acc-1\",\"host\":\"acc-1.corvel.test\",\"token\":\"srv-tok\"}");
    cloud.http.route("GET", "/install.sh", [](const TestHttpServer::Request&) {
      return TestHttpServer::Response::text("echo hi\n", 200);
    });
    Server own;
    AppEnv env(_keychain.get());
    env.prefs.setString(CloudSettings::baseUrlKey(), cloud.http.baseUrl());
    env.start();
    env.home()->welcome()->findChild<QAbstractButton*>(QStringLiteral("welcomeSelfHost"))->click();
    SelfHostSetupScreen* setup = nullptr;
    QTRY_VERIFY((setup = qobject_cast<SelfHostSetupScreen*>(env.nav()->top())));
    QLabel* reserved = nullptr;
    // The label may not exist yet on the first tries, so the null check has to come before
    // isVisible().
    QTRY_VERIFY((reserved = setup->findChild<QLabel*>(QStringLiteral("reservedHost"))) && reserved->isVisible());
    QCOMPARE(reserved->text(), QStringLiteral("acc-1.corvel.test"));
    QLabel* install = nullptr;
    // The label is looked up under installStep, so a label named "command" elsewhere on the screen
    // is not matched. "sha256sum -c -" reads the expected checksum from standard input, which
    // shows that the command verifies the script.
    QTRY_VERIFY((install = setup->findChild<QWidget*>(QStringLiteral("installStep"))->findChild<QLabel*>("command")) &&
                install->isVisible() && install->text().contains(QLatin1String("sha256sum -c -")));
    setup->findChild<QPushButton*>(QStringLiteral("selfHostPair"))->click();
    PairScanScreen* scan = nullptr;
    QTRY_VERIFY((scan = qobject_cast<PairScanScreen*>(env.nav()->top())));
    scan->findChild<QLineEdit*>(QStringLiteral("pairLinkField"))
        ->setText(buildPairLink(own.http.baseUrl(), QStringLiteral("tok-SECRET-own")));
    scan->findChild<QPushButton*>(QStringLiteral("pairConnect"))->click();
    QTRY_VERIFY(env.home()->shell());
    // The set-up and pairing screens were both opened on the way; a depth of 1 means they are not
    // left stacked over the main window.
    QCOMPARE(env.nav()->depth(), 1);
    QCOMPARE(Libraries::currentId(env.prefs), std::optional<QString>(CorvelLibrary::idFromHost(own.http.baseUrl())));
    QTRY_VERIFY(env.home()->syncService()->connected.value());
    // The token must be the one from the link, not the "srv-tok" that the registration returned.
    QVERIFY(own.http.requestsTo(QStringLiteral("/sync/stream")).first().header("authorization") == "Bearer tok-SECRET-own");
  }

  // Two quick clicks seed the three starter notes once, and the notes open.
  void justStartWritingSeedsTheStarterNotesOnce() {
    AppEnv env(_keychain.get());
    env.start();
    auto* start = env.home()->welcome()->findChild<QAbstractButton*>(QStringLiteral("welcomeStartWriting"));
    QTRY_VERIFY(start->isVisible());
    // The clicks follow each other with no wait between them. If each one seeded the notes, the
    // store would hold 6 instead of 3.
    start->click();
    start->click();
    QTRY_VERIFY(env.home()->shell());
    QCOMPARE(env.home()->store()->allNoteIds().size(), 3);
    QVERIFY(AppPrefs::welcomeSeen());
  }

  // The note has to be in the store before the click. Seeding on top of it would give 1 + 3 = 4
  // notes, so a count of 1 shows that the existing note was kept and nothing was added.
  void aStoreWithNotesGetsNoStarterNotes() {
    AppEnv env(_keychain.get());
    env.start();
    env.home()->store()->upsertNoteLocal(QStringLiteral("# Mine"), {});
    env.home()->welcome()->findChild<QAbstractButton*>(QStringLiteral("welcomeStartWriting"))->click();
    QTRY_VERIFY(env.home()->shell());
    QCOMPARE(env.home()->store()->allNoteIds().size(), 1);
  }

  // Pairing by pasting a link: saved, recorded as the current library, synced, no
  // starter notes.
  void pairingByAPastedLinkConnects() {
    Server server;
    AppEnv env(_keychain.get());
    env.start();
    env.home()->welcome()->findChild<QAbstractButton*>(QStringLiteral("welcomePair"))->click();
    PairScanScreen* scan = nullptr;
    QTRY_VERIFY((scan = qobject_cast<PairScanScreen*>(env.nav()->top())));
    auto* field = scan->findChild<QLineEdit*>(QStringLiteral("pairLinkField"));
    // The test never clicks the field: it has to take the focus by itself, so that a link can be
    // pasted as soon as the screen opens.
    QTRY_VERIFY(field->hasFocus());
    const QString link = buildPairLink(server.http.baseUrl(), QStringLiteral("tok-SECRET-pasted"));
    QGuiApplication::clipboard()->setText(link);
    // Goes through the real clipboard and submits with Return, whereas the self-hosted test sets
    // the text and clicks pairConnect.
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(env.home()->shell());
    QCOMPARE(env.nav()->depth(), 1);
    // The key is spelled out here, so renaming the stored preference fails this test.
    QCOMPARE(env.prefs.getString(QStringLiteral("corvel.baseUrl")), std::optional<QString>(server.http.baseUrl()));
    QCOMPARE(Libraries::currentId(env.prefs), std::optional<QString>(CorvelLibrary::idFromHost(server.http.baseUrl())));
    QTRY_VERIFY(env.home()->syncService()->connected.value());
    // Either request counts as a sync, so the test does not depend on which of the two the app
    // makes first.
    QTRY_VERIFY(server.hits(QStringLiteral("/sync/changes")) + server.hits(QStringLiteral("/sync/head")) > 0);
    QVERIFY(server.http.requestsTo(QStringLiteral("/sync/stream")).first().header("authorization") ==
            "Bearer tok-SECRET-pasted");
    QVERIFY(env.home()->store()->allNoteIds().isEmpty());
  }

  // A cloud sign-up from the welcome: the library recorded and synced, with the starter
  // notes.
  void aCloudSignUpEndsSyncing() {
    Server server;
    const QString host = server.http.baseUrl();
    server.http.routeJson("GET", "/signup/check", "{\"available\":true}");
    // The 503 sends the sign-up down its direct path: it posts to /signup and reaches the done
    // step without a verification code. With a plain "{}" reply, as in the next test, it stops at
    // the verify step instead.
    server.http.routeJson("POST", "/signup/start", "{}", 503);
    server.http.route("POST", "/signup", [host](const TestHttpServer::Request&) {
      return TestHttpServer::Response::json(QJsonObject{{"host", host}, {"token", "tok-SECRET-cloud"}});
    });
    AppEnv env(_keychain.get());
    env.prefs.setString(CloudSettings::baseUrlKey(), host);
    env.start();
    env.home()->welcome()->findChild<QAbstractButton*>(QStringLiteral("welcomeCloud"))->click();
    SignupScreen* signup = nullptr;
    QTRY_VERIFY((signup = qobject_cast<SignupScreen*>(env.nav()->top())));
    QVERIFY(sendSignup(signup));
    QTRY_COMPARE(signup->step(), SignupScreen::Step::done);
    // Reaching the done step does not end the flow in this test; the button there is clicked
    // before the main window is expected.
    signup->findChild<QPushButton*>(QStringLiteral("signupStart"))->click();
    QTRY_VERIFY(env.home()->shell());
    QCOMPARE(Libraries::currentId(env.prefs), std::optional<QString>(CorvelLibrary::idFromHost(host)));
    QTRY_VERIFY(env.home()->syncService()->connected.value());
    QTRY_VERIFY(server.hits(QStringLiteral("/sync/changes")) + server.hits(QStringLiteral("/sync/head")) > 0);
    QCOMPARE(env.home()->store()->allNoteIds().size(), 3);
  }

  // The verification step as the app draws it: the button reads "Verify & create my
  // Corvel" with its "&" (no underlined letter), and the code is large and bold.
  void theVerificationStepReadsAsWritten() {
    Server server;
    const QString host = server.http.baseUrl();
    server.http.routeJson("GET", "/signup/check", "{\"available\":true}");
    server.http.routeJson("POST", "/signup/start", "{}");
    // Answers with the same fields as the direct /signup route above, but only after a code has
    // been sent.
    server.http.route("POST", "/signup/verify", [host](const TestHttpServer::Request&) {
      return TestHttpServer::Response::json(QJsonObject{{"host", host}, {"token", "tok-SECRET-cloud"}});
    });
    AppEnv env(_keychain.get());
    env.prefs.setString(CloudSettings::baseUrlKey(), host);
    env.start();
    env.home()->welcome()->findChild<QAbstractButton*>(QStringLiteral("welcomeCloud"))->click();
    SignupScreen* signup = nullptr;
    QTRY_VERIFY((signup = qobject_cast<SignupScreen*>(env.nav()->top())));
    QVERIFY(sendSignup(signup));
    QTRY_COMPARE(signup->step(), SignupScreen::Step::verify);
    auto* verify = signup->findChild<QPushButton*>(QStringLiteral("signupVerify"));
    QTRY_VERIFY(verify->isVisible());
    saveScreenshot(env.window, QStringLiteral("signup-verify"));
    // Qt draws "&&" as "&" and takes a lone "&" as the mark of the next letter.
    QCOMPARE(verify->text(), QStringLiteral("Verify && create my Corvel"));
    auto* code = signup->findChild<QLineEdit*>(QStringLiteral("signupVerificationCode"));
    // QFontInfo reports the font Qt really uses after matching, while QFont only tells what was
    // asked for.
    const QFontInfo drawn(code->font());
    QCOMPARE(drawn.pixelSize(), 22);
    QVERIFY(drawn.bold());
    code->setText(QStringLiteral("123456"));
    verify->click();
    QTRY_COMPARE(signup->step(), SignupScreen::Step::done);
  }
};

// The class with Q_OBJECT lives in this .cpp file, so its moc output has to be included below for
// the meta-object code to be built.
CORVEL_APP_TEST_MAIN(TestOnboardingApp)
#include "tst_onboarding_app.moc"
