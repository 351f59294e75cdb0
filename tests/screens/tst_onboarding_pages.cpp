// The onboarding pages against a test server standing in for the library's server and
// the cloud service: pairing code and pairing link, sign-up, claim and self-host set-up.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "app/api/cloud_settings.h"
#include "app/screens/onboarding/claim_screen.h"
#include "app/screens/onboarding/pair_scan_screen.h"
#include "app/screens/onboarding/pair_show_screen.h"
#include "app/screens/onboarding/self_host_setup_screen.h"
#include "app/screens/onboarding/signup_screen.h"
#include "app/services/libraries.h"
#include "app/util/qr_code.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/root_navigator.h"
#include "support/api_test_env.h"
#include "support/shell_screenshots.h"
#include "support/test_wait.h"

namespace {
using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

// Gives the text of a label as the user would see it: a label that is missing, or hidden inside
// the page, reads as empty. An old text left in a hidden label therefore doesn't count, but a
// mistyped name also looks like an empty label.
QString labelText(QWidget* page, const char* name) {
  auto* l = page->findChild<QLabel*>(QString::fromLatin1(name));
  return l && l->isVisibleTo(page) ? l->text() : QString();
}
// Searches the whole tree under the page by object name and gives null when nothing matches. Most
// callers use the result at once, so a renamed widget crashes the test instead of failing a
// comparison.
template <typename T = QPushButton>
T* child(QWidget* page, const char* name) {
  return page->findChild<T*>(QString::fromLatin1(name));
}
}  // namespace

// Each test sets its answers on the local server, pushes a page onto a fresh navigator, works it
// through widgets found by object name, and then checks the recorded requests, the saved
// connection and the signals. Routes go in before the push, because some pages send a request as
// soon as they open. Object names and exact error texts are part of what is tested, so changing
// either in a screen means changing it here too.
class TestOnboardingPages : public QObject {
  Q_OBJECT
  std::unique_ptr<ApiTestEnv> _env;
  // Declared after _env so that it is also destroyed first: the pages work with a plain pointer to
  // the client inside _env.
  std::unique_ptr<RootNavigator> _nav;
  // Counts calls of the callback handed to the pages. A successful connection must raise it to
  // exactly 1, and a failed sign-up must leave it at 0.
  int _configChanged = 0;

  CorvelClient* client() { return &_env->client; }
  TestHttpServer& server() { return _env->server; }
  // The callback captures this, which stays valid because Qt Test runs every test function on the
  // same object. The count therefore has to be reset in init().
  std::function<void()> onConfigChanged() {
    return [this] { ++_configChanged; };
  }
  // Hands the page back with its own type, so a test can create, push and keep it in one line.
  // Pages that close themselves get deleted, so tests that wait for this hold a QPointer next to
  // the plain pointer.
  template <typename P>
  P* push(P* page) {
    _nav->push(page);
    page->show();
    return page;
  }
  // An unconfigured device whose cloud service is the test server.
  void unconfigured() {
    _env->prefs.remove(CorvelClient::baseUrlKey());
    // Waits for the save to finish before a page is built on this client. A failing QVERIFY
    // returns from this helper alone, so the calling test would still run on, already marked as
    // failed.
    QVERIFY(finish(_env->client.saveConfig(QString(), QString())));
  }
  // Connected means that the client and the library registry agree: address and token in the
  // client, and the same address as host of the current library. The null check comes before the
  // dereference, so a device without a current library gives false.
  bool connectedTo(const QString& base, const QString& token) {
    return client()->baseUrl() == base && client()->token() == token && Libraries::current(_env->prefs) &&
           Libraries::current(_env->prefs)->host() == base;
  }

 private slots:
  void init() {
    // Qt Test calls init() before each test function and before each data row, so every row starts
    // with new preferences, secrets and an empty request log.
    _env = std::make_unique<ApiTestEnv>();
    // Sends the cloud calls to the same server the client is connected to, so one request log
    // covers both. unconfigured() leaves this key alone, which is why sign-up still reaches the
    // server on a device without a connection.
    _env->prefs.setString(CloudSettings::baseUrlKey(), _env->server.baseUrl());
    // Appended to a handle to make the address shown at sign-up, as in kel-1.corvel.test, and
    // taken off again when a claim is given a full address.
    _env->prefs.setString(CloudSettings::domainKey(), QStringLiteral("corvel.test"));
    // Has to be repeated for each environment, since the stores from the previous test no longer
    // exist.
    Libraries::configure(&_env->prefs, &_env->secrets);
    CorvelClient::Timeouts t;
    // The deliberately slow answers below take 300 and 900 ms. Both stay under this limit, so they
    // count as late answers and not as timeouts.
    t.boundedMs = 1500;
    _env->client.setTimeouts(t);
    _nav = std::make_unique<RootNavigator>();
    // This empty first route counts towards the navigator's depth, which the self-host test relies
    // on.
    _nav->setFirstRoute(new QWidget);
    _nav->resize(900, 800);
    _nav->show();
    _configChanged = 0;
  }
  void cleanup() {
    // The navigator goes before the environment, so that a page still open at the end of a test is
    // not left with a client that is already gone.
    _nav.reset();
    _env.reset();
  }

  // --- Pairing code ----------------------------------------------------------------

  void thePairingCodeShowsTheLinkAsAQrCode() {
    // The page lists the existing tokens before it makes a new one, so both routes are needed to
    // get as far as a code.
    server().routeJson("GET", "/api/tokens", "[]");
    // The plus and the ampersand both have a meaning in a query string. If the link did not escape
    // them, the token would come back cut off or with a space, and the comparisons of the decoded
    // QR code and the copied link would fail.
    server().routeJson("POST", "/api/tokens", "{\"id\":\"k9\",\"token\":\"tok-NEW+&\"}");
    auto* page = push(new PairShowScreen(client()));
    QLabel* qr = nullptr;
    // The assignment inside the condition is intended: it gives null, and so keeps waiting, until
    // the page has built the label.
    QTRY_VERIFY((qr = child<QLabel>(page, "pairQrCode")));
    // Listing and creating share one path, so the log holds the GET first and the POST last.
    const Request made = server().requestsTo("/api/tokens").last();
    QCOMPARE(made.json()["label"].toString(), QStringLiteral("Paired device"));
    QCOMPARE(made.json()["scope"].toString(), QStringLiteral("write"));
    // Reads the code back from the pixmap on screen, so this covers the drawn size and contrast as
    // well as the encoded text.
    QCOMPARE(QrCode::decodeQrImage(qr->pixmap().toImage()),
             std::optional<QString>(buildPairLink(server().baseUrl(), QStringLiteral("tok-NEW+&"))));
    QTRY_COMPARE(labelText(page, "pairBaseUrl"), server().baseUrl());
    saveScreenshot(_nav.get(), QStringLiteral("onboarding-link-a-device"));
    // The link never shows as text.
    for (QLabel* l : page->findChildren<QLabel*>()) QVERIFY(!l->text().contains(QLatin1String("tok-NEW")));
    child(page, "copyPairingLink")->click();
    QCOMPARE(parsePairLink(QGuiApplication::clipboard()->text()),
             std::optional<PairResult>(PairResult{server().baseUrl(), QStringLiteral("tok-NEW+&")}));
  }

  void thePairingCodeFailsInItsOwnWords_data() {
    QTest::addColumn<bool>("configured");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("error");
    // Status and answer are only fillers in this row, because without a connection the page must
    // not send any request.
    QTest::newRow("no server") << false << 200 << QByteArray("{}") << "Connect this device to your daemon first.";
    QTest::newRow("refused") << true << 403 << QByteArray("{\"error\":\"read-only\"}")
                             << "This device's token can't create a pairing code. Connect with a full-access token to "
                                "share access.";
    QTest::newRow("no token") << true << 200 << QByteArray("{\"id\":\"k1\"}") << "The daemon did not return a token.";
    // A token of the wrong type is told apart from an absent one: the number 5 gives the text
    // about access rights, while the row above gives the text about a missing token.
    QTest::newRow("token no text") << true << 200 << QByteArray("{\"token\":5}")
                                   << "This device's token can't create a pairing code. Connect with a full-access "
                                      "token to share access.";
  }
  void thePairingCodeFailsInItsOwnWords() {
    QFETCH(bool, configured);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, error);
    if (!configured) unconfigured();
    server().routeJson("GET", "/api/tokens", "[]");
    server().routeJson("POST", "/api/tokens", answer, status);
    auto* page = push(new PairShowScreen(client()));
    QTRY_COMPARE(labelText(page, "pairShowError"), error);
    // The whole log has to be empty, so even the harmless listing of tokens must not be tried.
    if (!configured) QVERIFY(server().requests().isEmpty());
  }

  // A page closed while the token list is on its way asks for no token at all.
  void aPageClosedBeforeItsListMakesNoToken() {
    server().route("GET", "/api/tokens", [](const Request&) {
      Response r = Response::json(QByteArray("[]"));
      // Keeps the answer open long enough for the page to be closed while it is still waiting.
      r.delayMs = 300;
      return r;
    });
    auto* page = push(new PairShowScreen(client()));
    // The request must have reached the server before the page is closed. Closing earlier would
    // test a page that never asked.
    QTRY_COMPARE(server().requestsTo("/api/tokens").size(), 1);
    QPointer<QWidget> alive(page);
    page->close();
    QTRY_VERIFY(!alive);
    // Longer than the 300 ms delay, so the list has been answered by the time the log is read, and
    // a POST triggered by it would be there.
    TestWait::run(700);
    for (const Request& r : server().requests()) QVERIFY2(r.method == "GET", r.method.constData());
  }

  // A code that was never used does not leave a full-access token behind.
  void anUnusedPairingTokenIsRevokedWhenThePageCloses_data() {
    QTest::addColumn<QByteArray>("created");
    QTest::addColumn<QByteArray>("listedAfter");
    QTest::addColumn<bool>("copy");
    // The id expected in the DELETE request. An empty text means that no token may be deleted.
    QTest::addColumn<QString>("revoked");
    // Both entries carry the same label, so the label is not enough to pick the token to delete.
    // The entry called old was there before and has to survive.
    const QByteArray unused = "[{\"id\":\"old\",\"label\":\"Paired device\"},{\"id\":\"k9\",\"label\":\"Paired device\"}]";
    QTest::newRow("unused, id in the answer") << QByteArray("{\"id\":\"k9\",\"token\":\"t\"}") << unused << false << "k9";
    // With no id in the answer, the new token can be told only by comparing lists: before it was
    // made there was just old, afterwards old and k9, which leaves k9.
    QTest::newRow("unused, found by the list") << QByteArray("{\"token\":\"t\"}") << unused << false << "k9";
    QTest::newRow("used") << QByteArray("{\"id\":\"k9\",\"token\":\"t\"}")
                          << QByteArray("[{\"id\":\"k9\",\"label\":\"Paired device\",\"last_used_at\":\"2026-01-01T00:00:00Z\"}]")
                          << false << "";
    // A copied link may still be used on another device later, so its token stays although the
    // list shows it as unused.
    QTest::newRow("link copied") << QByteArray("{\"id\":\"k9\",\"token\":\"t\"}") << unused << true << "";
  }
  void anUnusedPairingTokenIsRevokedWhenThePageCloses() {
    QFETCH(QByteArray, created);
    QFETCH(QByteArray, listedAfter);
    QFETCH(bool, copy);
    QFETCH(QString, revoked);
    // Switches the list answer from the state before the token was made to the state after it, as
    // a real server would do.
    bool made = false;
    server().route("GET", "/api/tokens", [&](const Request&) {
      return Response::json(made ? listedAfter : QByteArray("[{\"id\":\"old\",\"label\":\"Paired device\"}]"));
    });
    server().route("POST", "/api/tokens", [&](const Request&) {
      made = true;
      return Response::json(created);
    });
    server().routePrefix("DELETE", "/api/tokens/", [](const Request&) { return Response::json(QByteArray("{}")); });
    auto* page = push(new PairShowScreen(client()));
    QTRY_VERIFY(child<QLabel>(page, "pairQrCode"));
    if (copy) child(page, "copyPairingLink")->click();
    QPointer<QWidget> alive(page);
    page->close();
    QTRY_VERIFY(!alive);
    // Listed, made, and (unless copied) listed again.
    QTRY_COMPARE(server().requestsTo("/api/tokens").size(), copy ? 2 : 3);
    // Leaves time for a DELETE that follows the last listing, and for an unwanted one in the rows
    // that expect none.
    TestWait::run(200);
    QStringList deleted;
    for (const Request& r : server().requests())
      if (r.method == "DELETE") deleted << r.path;
    QCOMPARE(deleted, revoked.isEmpty() ? QStringList() : QStringList{"/api/tokens/" + revoked});
  }

  // --- Pairing link ----------------------------------------------------------------

  void aPastedLinkIsTakenOrRefused() {
    auto* page = push(new PairScanScreen);
    QSignalSpy accepted(page, &PairScanScreen::accepted);
    auto* field = child<QLineEdit>(page, "pairLinkField");
    QTRY_VERIFY(field->hasFocus());
    // Has a valid scheme and host but no token, so the link must be refused as a whole.
    field->setText(QStringLiteral("corvel://pair?host=https://h.example"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(labelText(page, "pairLinkError"), QStringLiteral("That does not look like a corvel://pair link."));
    saveScreenshot(_nav.get(), QStringLiteral("onboarding-pair-this-device"));
    QVERIFY(accepted.isEmpty());
    field->setText(QStringLiteral(" corvel://pair?host=http://127.0.0.1:9&token=t1 "));
    QPointer<QWidget> alive(page);
    // Two quick clicks accept once.
    child(page, "pairConnect")->click();
    // This click needs the page to be alive still, so an accepted link may delete it only later,
    // from the event loop.
    child(page, "pairConnect")->click();
    QCOMPARE(accepted.size(), 1);
    QCOMPARE(accepted.first().first().value<PairResult>(), (PairResult{"http://127.0.0.1:9", "t1"}));
    QTRY_VERIFY(!alive);
  }

  void plainHttpOffThisMachineIsTakenOnlyAfterAWarning_data() {
    QTest::addColumn<bool>("confirm");
    QTest::newRow("cancelled") << false;
    QTest::newRow("confirmed") << true;
  }
  void plainHttpOffThisMachineIsTakenOnlyAfterAWarning() {
    QFETCH(bool, confirm);
    auto* page = push(new PairScanScreen);
    QSignalSpy accepted(page, &PairScanScreen::accepted);
    // The link itself is complete, so the only reason to stop is plain http to a host that is not
    // this machine.
    child<QLineEdit>(page, "pairLinkField")->setText(QStringLiteral("corvel://pair?host=http://notes.example&token=t"));
    child(page, "pairConnect")->click();
    ModalLayer* layer = nullptr;
    // Waits for the dialog to exist and to be settled before one of its buttons is clicked.
    QTRY_VERIFY((layer = ModalLayer::topmost(page->window())) && layer->isSettled());
    QVERIFY(layer->findChild<QLabel*>(QStringLiteral("insecureWarning")));
    QVERIFY(accepted.isEmpty());
    layer->findChild<QPushButton*>(confirm ? QStringLiteral("confirmButton") : QStringLiteral("cancelButton"))->click();
    QTRY_COMPARE(accepted.size(), confirm ? 1 : 0);
  }

  void aPastedPictureOfTheCodeFillsTheLink() {
    const QString link = buildPairLink(QStringLiteral("https://h.example"), QStringLiteral("tok-img"));
    QImage code;
    QVERIFY(code.loadFromData(*encodeQrPng(link), "PNG"));
    auto* page = push(new PairScanScreen);
    auto* field = child<QLineEdit>(page, "pairLinkField");
    QTRY_VERIFY(field->hasFocus());
    auto* mime = new QMimeData;
    // The clipboard holds just an image and no text, so the field can only be filled by decoding
    // the picture. The clipboard takes ownership of the mime data, which is why it is not deleted
    // here.
    mime->setImageData(code);
    QGuiApplication::clipboard()->setMimeData(mime);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field->text(), link);
  }

  // --- Sign-up ---------------------------------------------------------------------

  void signingUpConnectsAndRecordsTheLibrary() {
    unconfigured();
    server().route("GET", "/signup/check", [](const Request& r) {
      // Says yes to the exact handle kel-1 alone, so the page has to send it cleaned and in lower
      // case to see it as available.
      return Response::json(QJsonObject{{"available", r.query.queryItemValue("handle") == "kel-1"}});
    });
    server().routeJson("POST", "/signup/start", "{}");
    const QString host = server().baseUrl();
    server().route("POST", "/signup/verify", [host](const Request&) {
      return Response::json(QJsonObject{{"host", host}, {"token", "tok-cloud"}, {"address", "kel-1.corvel.test"}});
    });
    auto* page = push(new SignupScreen(client(), onConfigChanged()));
    QSignalSpy done(page, &SignupScreen::done);
    auto* address = child<QLineEdit>(page, "signupAddress");
    address->setFocus();
    QTest::keyClicks(address, QStringLiteral("Kel_-1"));
    // The underscore is dropped; capitals stay in the field, the handle is lower case.
    QCOMPARE(address->text(), QStringLiteral("Kel-1"));
    QTRY_COMPARE(labelText(page, "signupAvailable"), QStringLiteral("✓ kel-1.corvel.test is available"));
    saveScreenshot(_nav.get(), QStringLiteral("onboarding-signup"));
    // Six keys were typed but one check went out, so the page waits for a pause in typing. A check
    // per key would raise this count.
    QCOMPARE(server().requestsTo("/signup/check").size(), 1);
    child<QLineEdit>(page, "signupCode")->setText(QStringLiteral("CORVL-1"));
    child<QLineEdit>(page, "signupEmail")->setText(QStringLiteral("a@b.c"));
    child(page, "signupSend")->click();
    QTRY_COMPARE(page->step(), SignupScreen::Step::verify);
    QCOMPARE(server().requestsTo("/signup/start").first().json()["handle"].toString(), QStringLiteral("kel-1"));
    child(page, "signupVerify")->click();
    // The form and the verification step each have a label with this name. The last one belongs to
    // verification; the failure test below reads the first one, on the form.
    QCOMPARE(page->findChildren<QLabel*>(QStringLiteral("errorBox")).last()->text(),
             QStringLiteral("Enter the code we emailed you."));
    QVERIFY(server().requestsTo("/signup/verify").isEmpty());
    child<QLineEdit>(page, "signupVerificationCode")->setText(QStringLiteral("123456"));
    child(page, "signupVerify")->click();
    // Sent while the first request is still running. It must be ignored, because the code would
    // otherwise be submitted twice.
    child(page, "signupVerify")->click();
    QTRY_COMPARE(page->step(), SignupScreen::Step::done);
    saveScreenshot(_nav.get(), QStringLiteral("onboarding-signup-done"));
    QCOMPARE(server().requestsTo("/signup/verify").size(), 1);
    QVERIFY(connectedTo(host, QStringLiteral("tok-cloud")));
    QCOMPARE(Libraries::current(_env->prefs)->label(), QStringLiteral("kel-1.corvel.test"));
    QCOMPARE(_configChanged, 1);
    QVERIFY(labelText(page, "signupSuccessText").contains(QLatin1String("kel-1.corvel.test")));
    child(page, "signupStart")->click();
    child(page, "signupStart")->click();
    QCOMPARE(done.size(), 1);
  }

  void anAnswerForAnEditedHandleIsDropped() {
    server().route("GET", "/signup/check", [](const Request& r) {
      const bool first = r.query.queryItemValue("handle") == "first";
      Response answer = Response::json(first ? QJsonObject{{"available", true}}
                                             : QJsonObject{{"available", false}, {"reason", "Taken."}});
      // Makes the answer to the first handle arrive after the answer to the second, the order in
      // which a stale result could overwrite the current one.
      if (first) answer.delayMs = 900;
      return answer;
    });
    auto* page = push(new SignupScreen(client(), onConfigChanged()));
    auto* address = child<QLineEdit>(page, "signupAddress");
    address->setText(QStringLiteral("first"));
    // The edit must wait until the first check is on its way, otherwise the pause in typing would
    // swallow it and there would be no stale answer.
    QTRY_COMPARE(server().requestsTo("/signup/check").size(), 1);
    address->setText(QStringLiteral("second-taken"));
    QTRY_COMPARE(labelText(page, "signupAddressError"), QStringLiteral("Taken."));
    // Runs past the 900 ms delay, so the late yes for the first handle has arrived when the labels
    // are compared again.
    TestWait::run(1200);
    QCOMPARE(labelText(page, "signupAvailable"), QString());
    QCOMPARE(labelText(page, "signupAddressError"), QStringLiteral("Taken."));
    QVERIFY(!child(page, "signupSend")->isEnabled());
  }

  void aStartTheCloudCannotVerifySignsUpInOneStep() {
    unconfigured();
    server().routeJson("GET", "/signup/check", "{\"available\":true}");
    // A 503 from this step makes the page fall back to a single POST to /signup, without a
    // verification code.
    server().routeJson("POST", "/signup/start", "{}", 503);
    server().routeJson("POST", "/signup", "{\"host\":\"kel.corvel.test\",\"token\":\"tok-1shot\"}");
    auto* page = push(new SignupScreen(client(), onConfigChanged()));
    child<QLineEdit>(page, "signupAddress")->setText(QStringLiteral("kel"));
    // Code and email are still empty here, so the button depends on the checked address and not on
    // the other fields.
    QTRY_VERIFY(child(page, "signupSend")->isEnabled());
    child<QLineEdit>(page, "signupCode")->setText(QStringLiteral("C"));
    child<QLineEdit>(page, "signupEmail")->setText(QStringLiteral("a@b.c"));
    child(page, "signupSend")->click();
    QTRY_COMPARE(page->step(), SignupScreen::Step::done);
    // A bare host gets https in front; the done step shows it without.
    QVERIFY(connectedTo(QStringLiteral("https://kel.corvel.test"), QStringLiteral("tok-1shot")));
    QVERIFY(labelText(page, "signupSuccessText").contains(QLatin1String("address is kel.corvel.test.")));
  }

  void aFailedSignUpSaysSoAndSavesNothing_data() {
    // The request that fails. For /signup the test first answers /signup/start with 503, since the
    // page reaches the one-step request only that way.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("hang");
    QTest::addColumn<QString>("error");
    QTest::newRow("429 with a text") << "/signup/start" << 429 << QByteArray("{\"error\":\"Slow down.\"}") << false
                                     << "Slow down.";
    QTest::newRow("refused without a text") << "/signup/start" << 400 << QByteArray("oops") << false
                                            << "Signup failed. Please try again.";
    // The status and body are not used in this row, because the request is left hanging.
    QTest::newRow("timeout") << "/signup/start" << 200 << QByteArray("{}") << true << "Network error, please try again.";
    QTest::newRow("503 then one-shot refused") << "/signup" << 503 << QByteArray("{}") << false
                                               << "Signup failed. Please try again.";
    // Success with an unreadable body: the account may exist by now, so the text points to pairing
    // instead of asking for another sign-up.
    QTest::newRow("no connection came back") << "/signup" << 200 << QByteArray("not json") << false
                                             << "Your space is starting up but no connection came back. Try pairing "
                                                "in a moment.";
  }
  void aFailedSignUpSaysSoAndSavesNothing() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, hang);
    QFETCH(QString, error);
    unconfigured();
    server().routeJson("GET", "/signup/check", "{\"available\":true}");
    if (path == "/signup") server().routeJson("POST", "/signup/start", "{}", 503);
    server().route("POST", path, [=](const Request&) {
      Response r = Response::json(body, status);
      r.hang = hang;
      return r;
    });
    auto* page = push(new SignupScreen(client(), onConfigChanged()));
    child<QLineEdit>(page, "signupAddress")->setText(QStringLiteral("kel"));
    QTRY_VERIFY(child(page, "signupSend")->isEnabled());
    child<QLineEdit>(page, "signupCode")->setText(QStringLiteral("C"));
    child<QLineEdit>(page, "signupEmail")->setText(QStringLiteral("a@b.c"));
    child(page, "signupSend")->click();
    // Allows more than the default five seconds, because in the timeout row the page has to give
    // up waiting by itself before it shows a text.
    QTRY_COMPARE_WITH_TIMEOUT(page->findChildren<QLabel*>(QStringLiteral("errorBox")).first()->text(), error, 8000);
    // After a failure the form must be usable again at once, with no half-saved connection and no
    // library entry.
    QCOMPARE(page->step(), SignupScreen::Step::form);
    QVERIFY(child(page, "signupSend")->isEnabled());
    QCOMPARE(client()->isConfigured(), false);
    QVERIFY(Libraries::all(_env->prefs).isEmpty());
    QCOMPARE(_configChanged, 0);
  }

  // --- Claim -----------------------------------------------------------------------

  void aClaimConnectsAndRecordsTheLibrary() {
    unconfigured();
    const QString host = server().baseUrl();
    server().route("POST", "/_corvel/handoff/claim", [host](const Request&) {
      return Response::json(QJsonObject{{"url", host}, {"token", "tok-claim"}});
    });
    auto* page = push(new ClaimScreen(client(), onConfigChanged()));
    QSignalSpy claimed(page, &ClaimScreen::claimed);
    // Submitting empty fields is answered on the spot, which is why the next line compares without
    // waiting.
    child(page, "claimSubmit")->click();
    QCOMPARE(labelText(page, "claimError"), QStringLiteral("Email and code are required."));
    child<QLineEdit>(page, "claimEmail")->setText(QStringLiteral(" a@b.c "));
    child<QLineEdit>(page, "claimCode")->setText(QStringLiteral("123456"));
    // Reduced to the account kel in the request: put in lower case, then stripped of the domain
    // set in init(). The spaces around the email are dropped as well.
    child<QLineEdit>(page, "claimAddress")->setText(QStringLiteral("Kel.Corvel.Test"));
    QPointer<QWidget> alive(page);
    child(page, "claimSubmit")->click();
    child(page, "claimSubmit")->click();
    QTRY_VERIFY(!alive);
    QCOMPARE(claimed.size(), 1);
    const auto sent = server().requestsTo("/_corvel/handoff/claim");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().json()["account"].toString(), QStringLiteral("kel"));
    QCOMPARE(sent.first().json()["email"].toString(), QStringLiteral("a@b.c"));
    QVERIFY(connectedTo(host, QStringLiteral("tok-claim")));
    QCOMPARE(_configChanged, 1);
  }

  void aFailedClaimSavesNothing_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("no token") << 200 << QByteArray("{\"url\":\"https://x.example\"}")
                              << "Claim succeeded but the server did not return a connection. Try Pair with the link "
                                 "we sent, or ask us to start handoff again.";
    const QString noConnection = "Claim succeeded but the server did not return a connection. Try Pair with the link "
                                 "we sent, or ask us to start handoff again.";
    // Each answer has a token, so only the address can be the reason for refusal: a scheme other
    // than http or https, no scheme, or no host. Unlike sign-up, a claim does not put https in
    // front of a bare host.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "https://", "ftp://files.example", "x.example",
                            "http:///path"})
      QTest::addRow("address %s", url) << 200 << ("{\"url\":\"" + QByteArray(url) + "\",\"token\":\"t\"}") << noConnection;
    // Without an error text from the server the page uses its own words. The next row has such a
    // text, and that one is shown unchanged.
    QTest::newRow("refused") << 403 << QByteArray("{}") << "That claim did not work. Check the code.";
    QTest::newRow("unavailable") << 503 << QByteArray("{\"error\":\"Down for maintenance.\"}") << "Down for maintenance.";
  }
  void aFailedClaimSavesNothing() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    unconfigured();
    server().routeJson("POST", "/_corvel/handoff/claim", body, status);
    auto* page = push(new ClaimScreen(client(), onConfigChanged()));
    child<QLineEdit>(page, "claimEmail")->setText(QStringLiteral("a@b.c"));
    child<QLineEdit>(page, "claimCode")->setText(QStringLiteral("1"));
    child(page, "claimSubmit")->click();
    QTRY_COMPARE(labelText(page, "claimError"), error);
    QVERIFY(child(page, "claimSubmit")->isEnabled());
    QVERIFY(!client()->isConfigured());
    QVERIFY(Libraries::all(_env->prefs).isEmpty());
    // No account was asked for: none is sent.
    QVERIFY(!server().requestsTo("/_corvel/handoff/claim").first().json().toObject().contains("account"));
  }

  // --- Self-host -------------------------------------------------------------------

  void selfHostReservesShowsCheckedCommandsAndPairs() {
    unconfigured();
    server().routeJson("POST", "/register", "{\"account\":\"acc-1\",\"host\":\"acc-1.corvel.test\",\"token\":\"srv-tok\"}");
    server().route("GET", "/install.sh", [](const Request&) { return Response::text("echo hi\n", 200); });
    auto* page = push(new SelfHostSetupScreen(client(), onConfigChanged()));
    QSignalSpy done(page, &SelfHostSetupScreen::done);
    QTRY_COMPARE(labelText(page, "reservedHost"), QStringLiteral("acc-1.corvel.test"));
    // Hashes the same bytes the route serves, including the final newline. Changing one text
    // without the other breaks the comparison.
    const QString sha = QString::fromLatin1(QCryptographicHash::hash("echo hi\n", QCryptographicHash::Sha256).toHex());
    QLabel* install = nullptr;
    // The command can be complete only after the script has been fetched and hashed, so this waits
    // for the checksum to appear in it and not just for the label.
    QTRY_VERIFY((install = page->findChild<QWidget*>(QStringLiteral("installStep"))->findChild<QLabel*>("command")) &&
                install->text().contains(sha));
    // Downloaded to a file, checked, then run: never piped into a shell.
    QTRY_VERIFY(page->findChild<QWidget*>(QStringLiteral("installStep"))->isVisible());
    saveScreenshot(_nav.get(), QStringLiteral("onboarding-self-host"));
    QCOMPARE(install->text(), SelfHostSetupScreen::installCommand(server().baseUrl() + "/install.sh", sha));
    // Matches a pipe into sh at the end of any line or before a space, as in "| sh". The wanted "|
    // sha256sum" does not match, because the letters sh are followed by an a.
    QVERIFY(!install->text().contains(QRegularExpression(QStringLiteral("\\| *sh( |$)"), QRegularExpression::MultilineOption)));
    QVERIFY(install->text().contains(QLatin1String("sha256sum -c -")));
    auto* connectStep = page->findChild<QWidget*>(QStringLiteral("connectStep"));
    // Looked up inside its own step, so that the button of another step can't be clicked by
    // mistake.
    connectStep->findChild<QAbstractButton*>(QStringLiteral("copyCommand"))->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("corvel connect --account acc-1 --token srv-tok"));

    child(page, "selfHostPair")->click();
    child(page, "selfHostPair")->click();
    PairScanScreen* scan = nullptr;
    QTRY_VERIFY((scan = qobject_cast<PairScanScreen*>(_nav->top())));
    // Three routes: the empty first one from init(), the self-host page and a single scan page. A
    // second scan page from the double click would make it four.
    QCOMPARE(_nav->depth(), 3);
    const QString home = server().baseUrl();
    child<QLineEdit>(scan, "pairLinkField")->setText(buildPairLink(home, QStringLiteral("tok-own")));
    // Watches the self-host page, not the scan page: a link accepted on top must also finish the
    // page underneath.
    QPointer<QWidget> alive(page);
    child(scan, "pairConnect")->click();
    QTRY_VERIFY(!alive);
    QCOMPARE(done.size(), 1);
    // Recorded in the registry like every other pairing.
    QVERIFY(connectedTo(home, QStringLiteral("tok-own")));
    QCOMPARE(_configChanged, 1);
  }

  void selfHostFailuresOfferTryAgain_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("429") << 429 << QByteArray("{}") << "Too many sign-ups from your network right now. Try again in a bit.";
    QTest::newRow("503") << 503 << QByteArray("{}") << "Could not reserve a host. Please try again.";
    QTest::newRow("bad JSON") << 200 << QByteArray("<html>") << "Network error, please try again.";
    // Valid JSON without account and token. It gets a different text from the unreadable body in
    // the row above, which counts as a network error.
    QTest::newRow("incomplete") << 200 << QByteArray("{\"host\":\"h\"}") << "Could not set up your host.";
  }
  void selfHostFailuresOfferTryAgain() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    // Makes the first call fail with the row's answer and later ones succeed, so the host can
    // appear only if the retry button sends a new request.
    int calls = 0;
    server().route("POST", "/register", [&](const Request&) {
      ++calls;
      return calls == 1 ? Response::json(body, status)
                        : Response::json(QByteArray("{\"account\":\"a\",\"host\":\"h2.corvel.test\",\"token\":\"t\"}"));
    });
    auto* page = push(new SelfHostSetupScreen(client(), onConfigChanged()));
    QTRY_COMPARE(labelText(page, "selfHostError"), error);
    child(page, "selfHostRetry")->click();
    QTRY_COMPARE(labelText(page, "reservedHost"), QStringLiteral("h2.corvel.test"));
  }
};

// Creates the QApplication that widgets need and runs the tests. The moc include below is required
// because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestOnboardingPages)
#include "tst_onboarding_pages.moc"
