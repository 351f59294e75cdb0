// The public site's panel, the profile agents read and the inbox address, each against
// the test server: what they load, what they send, and what they say when it fails.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest>

#include "app/screens/settings/profile_fields.h"
#include "app/screens/settings/settings_context.h"
#include "app/screens/settings/settings_site_section.h"
#include "app/screens/settings/site_address_panel.h"
#include "app/screens/settings/site_form_field.h"
#include "app/screens/settings/site_settings_screen.h"
#include "app/widgets/copy_field.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/themed_button.h"
#include "platform/stand_ins.h"
#include "support/api_test_env.h"
#include "support/fake_pickers.h"
#include "support/test_images.h"
#include "support/test_wait.h"

namespace {

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

// Text that is not a JSON object gives an empty object here, so a bad body shows up as a failed
// comparison in the test and not as a parse error.
QJsonObject obj(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

// A window to put a panel in, with its notices, over a configured client.
struct Env {
  // Declared before the window so that it is destroyed after it: the panels are children of the
  // window and hold a pointer to this client.
  ApiTestEnv api;
  QWidget window;
  Env() {
    window.resize(800, 900);
    // isVisible() is true only when every ancestor is shown, so without this the visibility checks
    // in the tests could not pass.
    window.show();
  }
  TestHttpServer& http() { return api.server; }
  CorvelClient* client() { return &api.client; }
  template <typename W>
  W* place(W* widget) {
    // Works once for each Env, since a widget takes only one layout. Adding the widget to it makes
    // the window its parent, so the window deletes it and the tests never do.
    auto* column = new QVBoxLayout(&window);
    column->addWidget(widget);
    column->addStretch(1);
    widget->show();
    return widget;
  }
  // Gives an empty string while no notice is up, so a test can poll it until the expected text
  // appears.
  QString notice() {
    NoticeArea* area = NoticeArea::of(&window);
    return area->isShowingNotice() ? area->current().text : QString();
  }
  // The server records all methods under one path, so the filter separates a load from a save. The
  // order of arrival is kept, which makes first() the earliest request.
  QList<Request> to(const QByteArray& method, const QString& path) const {
    QList<Request> out;
    for (const Request& r : api.server.requestsTo(path))
      if (r.method == method) out << r;
    return out;
  }
  // Answers the open confirmation with its deed (true) or Cancel (false).
  bool confirm(bool yes) {
    ModalLayer* layer = nullptr;
    // Polls for up to 5 seconds until a layer is there and has settled, and only then looks for
    // its button. The lambda stores the layer it found, so the code below uses the one that met
    // the condition.
    if (!TestWait::until([&] { return (layer = ModalLayer::topmost(&window)) && layer->isSettled(); }, 5000)) return false;
    auto* button = layer->content()->findChild<QPushButton*>(yes ? QStringLiteral("confirmButton") : QStringLiteral("cancelButton"));
    if (!button) return false;
    button->click();
    // Waits until no layer is left, so that the caller can go on clicking in the window. False
    // means that a dialog stayed open.
    return TestWait::until([&] { return !ModalLayer::topmost(&window); }, 5000);
  }
};

// Sends real key events, which QLineEdit reports as edits by the user; setText() would not emit
// textEdited. The keys add to what the field holds, so callers clear it first when they need an
// exact text.
void typeInto(SiteFormField* field, const QString& text) {
  field->line()->setFocus();
  QTest::keyClicks(field->line(), text);
}

// isVisibleTo() asks whether a label would show if `root` were shown. Labels hidden inside the
// panel are left out, and the state of the window does not matter.
QStringList texts(QWidget* root, const QString& name) {
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>(name))
    if (l->isVisibleTo(root)) out << l->text();
  return out;
}

// The domain cards of the list shown now.
QList<QWidget*> cardsOf(QWidget* panel) { return panel->findChildren<QWidget*>(QStringLiteral("domainCard")); }

}  // namespace

// The tests put one panel at a time into a bare window, without the app around it, and each
// registers only the routes its panel needs. Most follow the same path: wait for the load, act on
// the widgets, then compare the recorded requests and the notice. Loads and saves finish in the
// event loop, so their results are polled with QTRY, while plain QCOMPARE and QVERIFY right after
// a click check what has to change at once. To show that nothing was sent, a test lets the loop
// run for a while and then counts the requests.
class TestSiteSettings : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this after every test, also after a failed one. The pickers are local variables
  // of the tests, so a pointer left here would dangle in the next test.
  void cleanup() { StandIns::setPickers(nullptr); }

  // --- Identity --------------------------------------------------------------------

  void identitySaveSendsTrimmedFieldsAndTheLoadedSocials() {
    // The record comes without a tagline, which has to load as an empty text, and with a social
    // link that the form must hand back as it was.
    Env env;
    env.http().routeJson("GET", QStringLiteral("/api/site"),
                         R"({"name":"Ada","avatar_url":"/attachments/a.png","socials":[{"kind":"x","handle":"@ada"}]})");
    env.http().routeJson("PUT", QStringLiteral("/api/site"), "{}");
    auto* panel = env.place(new SiteSettingsScreen(env.client(), SiteSection::identity));
    QTRY_VERIFY(!panel->isLoading());
    QCOMPARE(panel->nameField()->text(), QStringLiteral("Ada"));
    QCOMPARE(panel->taglineField()->text(), QString());
    // The button names what it would do: "Change" with an avatar set, "Upload" without one.
    QCOMPARE(panel->avatarButton()->text(), QStringLiteral("Change"));
    panel->nameField()->setText(QStringLiteral("  Ada Lovelace \t"));
    panel->taglineField()->setText(QStringLiteral(" Notes on engines "));
    panel->saveButton()->click();
    // Checked straight after the click, before any answer: the button has to be off while the save
    // is under way, so a second click cannot send it twice.
    QVERIFY(!panel->saveButton()->isEnabled());
    QTRY_COMPARE(env.to("PUT", QStringLiteral("/api/site")).size(), 1);
    // Spaces and the tab around the typed texts are gone, but the avatar and the socials are as
    // loaded. A save that left them out could erase them on the server.
    QCOMPARE(env.to("PUT", QStringLiteral("/api/site")).first().body,
             QByteArray(R"({"name":"Ada Lovelace","tagline":"Notes on engines","avatar_url":"/attachments/a.png",)"
                        R"("socials":[{"kind":"x","handle":"@ada"}]})"));
    QTRY_COMPARE(env.notice(), QStringLiteral("Public site saved"));
    // A panel made for the identity alone has no use for the address data and must not ask for it.
    QVERIFY(env.to("GET", QStringLiteral("/api/vhost")).isEmpty());
    QVERIFY(env.to("GET", QStringLiteral("/api/domains")).isEmpty());
  }

  // Removing the avatar only changes the form until Save. The PUT then fails, and the form has to
  // stay filled and ready for another try.
  void removedAvatarIsSavedEmptyAndAFailedSaveCanBeRepeated() {
    Env env;
    env.http().routeJson("GET", QStringLiteral("/api/site"), R"({"name":"Ada","tagline":"t","avatar_url":"/attachments/a.png"})");
    env.http().routeJson("PUT", QStringLiteral("/api/site"), R"({"error":"disk full"})", 500);
    auto* panel = env.place(new SiteSettingsScreen(env.client(), SiteSection::identity));
    QTRY_VERIFY(!panel->isLoading());
    QVERIFY(panel->removeAvatarButton()->isVisible());
    panel->removeAvatarButton()->click();
    QCOMPARE(panel->avatarButton()->text(), QStringLiteral("Upload"));
    QVERIFY(!panel->removeAvatarButton()->isVisible());
    // Nothing reaches the server before Save.
    QVERIFY(env.to("PUT", QStringLiteral("/api/site")).isEmpty());
    panel->saveButton()->click();
    // The notice is the panel's own sentence; the server's "disk full" is not part of it.
    QTRY_COMPARE(env.notice(), QStringLiteral("Could not save the site settings."));
    QVERIFY(panel->saveButton()->isEnabled());
    QCOMPARE(panel->nameField()->text(), QStringLiteral("Ada"));
    const QJsonObject sent = obj(env.to("PUT", QStringLiteral("/api/site")).first().body);
    QCOMPARE(sent.value("avatar_url").toString(), QString());
    // A record without socials sends an empty list.
    QCOMPARE(sent.value("socials").toArray(), QJsonArray());
  }

  void aFailedLoadShowsOnlyItsLine_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("unauthorized") << 401 << QByteArray("{}") << "Unauthorized — a write token is required to edit the site.";
    QTest::newRow("server error") << 500 << QByteArray(R"({"error":"boom"})") << "Could not load the site settings.";
    // The status is 200, but the name is a number. A record with a field of the wrong type counts
    // as a failed load, as the form would otherwise show, and later save, a wrong value.
    QTest::newRow("not text") << 200 << QByteArray(R"({"name":5})") << "Could not load the site settings.";
  }
  void aFailedLoadShowsOnlyItsLine() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    Env env;
    env.http().routeJson("GET", QStringLiteral("/api/site"), body, status);
    // These two routes answer properly, so the address half would have something to show. When it
    // stays hidden below, the failed site record is the cause.
    env.http().routeJson("GET", QStringLiteral("/api/vhost"), R"({"name":"","fallback_host":"k.corvel.site"})");
    env.http().routeJson("GET", QStringLiteral("/api/domains"), R"({"domains":[]})");
    auto* panel = env.place(new SiteSettingsScreen(env.client(), SiteSection::all));
    QTRY_COMPARE(panel->errorText(), text);
    // The list has to hold exactly one entry, so the same error shown twice would fail as well.
    QCOMPARE(texts(panel, QStringLiteral("siteError")), QStringList{text});
    QVERIFY(!panel->saveButton()->isVisible());
    QVERIFY(!panel->addressPanel()->isVisible());
  }

  // All three routes answer 500, so a request for the site record would also show up as an error
  // text. The panel has to ask for the address and the domains only.
  void theAddressSectionAsksForNoSiteRecord() {
    Env env;
    env.http().routeJson("GET", QStringLiteral("/api/site"), "{}", 500);
    env.http().routeJson("GET", QStringLiteral("/api/vhost"), "{}", 500);
    env.http().routeJson("GET", QStringLiteral("/api/domains"), "{}", 500);
    auto* panel = env.place(new SiteSettingsScreen(env.client(), SiteSection::addressAndDomains));
    // No wait here: isLoading() covers the site record, which this panel never requests, so it is
    // false from the start.
    QVERIFY(!panel->isLoading());
    // One read of the address and one of the domains make 2. The pause after it gives a third
    // request time to turn up.
    QTRY_COMPARE(env.http().requests().size(), 2);
    TestWait::run(50);
    QVERIFY(env.to("GET", QStringLiteral("/api/site")).isEmpty());
    // In this section the button does not exist at all, so code that works with every section has
    // to expect null from saveButton().
    QVERIFY(!panel->saveButton());
    QCOMPARE(panel->errorText(), QString());
    // Both loads failed: nothing at all is shown.
    QVERIFY(!panel->addressPanel()->hasContent());
    // Asked relative to the panel, so the check tells whether the section itself is hidden and not
    // whether something around it is.
    QVERIFY(!panel->findChild<QWidget*>(QStringLiteral("siteAddressSection"))->isVisibleTo(panel));
    QVERIFY(!panel->findChild<QWidget*>(QStringLiteral("siteDomainsSection"))->isVisibleTo(panel));
  }

  // Follows an image from the file dialog to the saved record: picked, scaled down, sent as JPEG,
  // previewed, and written into the site only with Save.
  void theAvatarIsPickedScaledAndUploaded() {
    Env env;
    env.http().routeJson("GET", QStringLiteral("/api/site"), R"({"name":"Ada"})");
    env.http().routeJson("PUT", QStringLiteral("/api/site"), "{}");
    env.http().route("POST", QStringLiteral("/api/assets"), [](const Request&) {
      return Response::json(QByteArray(R"({"url":"/attachments/01AV/me.jpg","filename":"me.jpg","content_type":"image/jpeg","kind":"image"})"));
    });
    env.http().route("GET", QStringLiteral("/attachments/01AV/me.jpg"),
                     [](const Request&) { return Response::text(pngBytes(8, 8), 200, "image/png"); });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("portrait.png"));
    {
      // The file lives in its own block so that it is closed, and its data written out, before the
      // panel reads it by its path.
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(pngBytes(1600, 1200, Qt::darkGreen));
    }
    FakePickers pickers;
    pickers.files << QStringList{path};
    StandIns::setPickers(&pickers);
    auto* panel = env.place(new SiteSettingsScreen(env.client(), SiteSection::identity));
    QTRY_VERIFY(!panel->isLoading());
    QCOMPARE(panel->avatarButton()->text(), QStringLiteral("Upload"));
    panel->avatarButton()->click();
    // The url comes from the answer to the upload, so waiting for it also waits for the upload to
    // finish.
    QTRY_COMPARE(panel->avatarUrl(), QStringLiteral("/attachments/01AV/me.jpg"));
    QVERIFY(!panel->isUploading());
    QCOMPARE(panel->avatarButton()->text(), QStringLiteral("Change"));
    const Request upload = env.to("POST", QStringLiteral("/api/assets")).first();
    // The ending follows the new format: portrait.png goes up as portrait.jpg, because the scaled
    // image is encoded as JPEG.
    QCOMPARE(upload.query.queryItemValue(QStringLiteral("filename")), QStringLiteral("portrait.jpg"));
    QVERIFY(!upload.query.hasQueryItem(QStringLiteral("note_id")));
    QCOMPARE(upload.header("content-type"), QByteArray("image/jpeg"));
    // The longer side is brought to 512 and the shape is kept: 1600 to 512 is a factor of 0.32,
    // and 1200 times 0.32 is 384.
    QCOMPARE(QImage::fromData(upload.body).size(), QSize(512, 384));
    // The preview is fetched without the token.
    QTRY_COMPARE(env.to("GET", QStringLiteral("/attachments/01AV/me.jpg")).size(), 1);
    QVERIFY(env.to("GET", QStringLiteral("/attachments/01AV/me.jpg")).first().header("authorization").isEmpty());
    // The site record changes only with Save, and then keeps the url as uploaded.
    QVERIFY(env.to("PUT", QStringLiteral("/api/site")).isEmpty());
    panel->saveButton()->click();
    QTRY_COMPARE(env.to("PUT", QStringLiteral("/api/site")).size(), 1);
    QCOMPARE(obj(env.to("PUT", QStringLiteral("/api/site")).first().body).value("avatar_url").toString(),
             QStringLiteral("/attachments/01AV/me.jpg"));
  }

  void aFailedUploadKeepsTheAvatar_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    // Only a 401 is told apart, because the user can act on it; the other row gets the general
    // sentence.
    QTest::newRow("unauthorized") << 401 << "Unauthorized. A write token is required.";
    QTest::newRow("server error") << 500 << "Could not upload the image.";
  }
  void aFailedUploadKeepsTheAvatar() {
    QFETCH(int, status);
    QFETCH(QString, text);
    Env env;
    env.http().routeJson("GET", QStringLiteral("/api/site"), R"({"avatar_url":"/attachments/old.png"})");
    env.http().routeJson("POST", QStringLiteral("/api/assets"), "{}", status);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.png"));
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(pngBytes(40, 40));
    }
    FakePickers pickers;
    pickers.files << QStringList{path};
    StandIns::setPickers(&pickers);
    auto* panel = env.place(new SiteSettingsScreen(env.client(), SiteSection::identity));
    QTRY_VERIFY(!panel->isLoading());
    panel->avatarButton()->click();
    QTRY_COMPARE(env.notice(), text);
    QVERIFY(!panel->isUploading());
    // The old url has to survive, or the next Save would write an empty avatar over one that still
    // exists.
    QCOMPARE(panel->avatarUrl(), QStringLiteral("/attachments/old.png"));
    // A small image goes up as it is, typed by its content.
    const Request upload = env.to("POST", QStringLiteral("/api/assets")).first();
    QCOMPARE(upload.header("content-type"), QByteArray("image/png"));
    // Compared byte for byte: 40 by 40 pixels need no scaling, so the file is not encoded again.
    QCOMPARE(upload.body, pngBytes(40, 40));
  }

  // --- Address ---------------------------------------------------------------------

  void theAddressCheckWaitsForTheLastName() {
    // Plays the whole life of an address: none held, checked while typing, claimed, then renamed.
    // The server state is in `held`, and the check route answers by name, so each answer can be
    // traced to the text typed.
    Env env;
    // Counts the reads of the address. Below it has to be 2: one from start() and one after the
    // claim, which shows that the panel takes the new name from the server.
    int vhostReads = 0;
    QString held;
    env.http().route("GET", QStringLiteral("/api/vhost"), [&](const Request&) {
      ++vhostReads;
      return Response::json(QJsonObject{{"name", held}, {"host", held.isEmpty() ? QString() : held + ".corvel.site"},
                                        {"fallback_host", "k7x2q.corvel.site"}});
    });
    // The domains fail on purpose. The address half has to work without them.
    env.http().routeJson("GET", QStringLiteral("/api/domains"), "{}", 500);
    env.http().route("GET", QStringLiteral("/api/vhost/check"), [](const Request& r) {
      const QString name = r.query.queryItemValue(QStringLiteral("name"));
      if (name == QLatin1String("adalove")) return Response::json(QByteArray(R"({"available":true})"));
      if (name == QLatin1String("taken")) return Response::json(QByteArray(R"({"available":false,"reason":"Already taken"})"));
      // Every other name gets the string "yes" where a boolean belongs, and no reason. The panel
      // must not take that for available.
      return Response::json(QByteArray(R"({"available":"yes"})"));
    });
    env.http().route("POST", QStringLiteral("/api/vhost"), [&](const Request& r) {
      held = r.json().toObject().value("name").toString();
      return Response::json(QByteArray("{}"));
    });
    auto* panel = env.place(new SiteAddressPanel(env.client()));
    panel->start();
    QTRY_VERIFY(panel->addressLoaded());
    // The suffix is the permanent host without its first label: k7x2q.corvel.site gives
    // .corvel.site.
    QCOMPARE(panel->hostedSuffix(), QStringLiteral(".corvel.site"));
    QCOMPARE(panel->addressField()->suffix(), QStringLiteral(".corvel.site"));
    QCOMPARE(panel->claimButton()->text(), QStringLiteral("Claim"));
    QVERIFY(!panel->claimButton()->isEnabled());

    typeInto(panel->addressField(), QStringLiteral(" AdaLove"));
    QTRY_COMPARE(panel->checkMessage(), QStringLiteral("Available"));
    const QList<Request> checks = env.to("GET", QStringLiteral("/api/vhost/check"));
    // Eight keys were typed, yet one request went out. Each key restarts the wait, so only the
    // finished name is checked, trimmed and in lower case: " AdaLove" becomes "adalove".
    QCOMPARE(checks.size(), 1);
    QCOMPARE(checks.first().query.queryItemValue(QStringLiteral("name")), QStringLiteral("adalove"));
    QVERIFY(panel->claimButton()->isEnabled());

    // Each change returns to idle at once.
    QTest::keyClick(panel->addressField()->line(), Qt::Key_Backspace);
    // Read without waiting: "Available" belonged to the longer name, and keeping it for a moment
    // would let the user claim a name nobody has checked.
    QCOMPARE(panel->checkMessage(), QString());
    QVERIFY(!panel->claimButton()->isEnabled());
    panel->addressField()->line()->clear();
    typeInto(panel->addressField(), QStringLiteral("taken"));
    QTRY_COMPARE(panel->checkMessage(), QStringLiteral("Already taken"));
    QVERIFY(!panel->available());
    QVERIFY(!panel->claimButton()->isEnabled());
    panel->addressField()->line()->clear();
    typeInto(panel->addressField(), QStringLiteral("odd"));
    // The answer for "odd" is neither a true boolean nor does it carry a reason, so the panel
    // falls back to its own word.
    QTRY_COMPARE(panel->checkMessage(), QStringLiteral("Unavailable"));
    // Clearing sends nothing and says nothing.
    const int sent = env.to("GET", QStringLiteral("/api/vhost/check")).size();
    // Select all and Backspace empty the field by keyboard, so the panel sees an edit by the user.
    QTest::keyClick(panel->addressField()->line(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(panel->addressField()->line(), Qt::Key_Backspace);
    QCOMPARE(panel->checkMessage(), QString());
    // Outlasts the delay of the check by 150 ms, enough for a request sent by mistake to reach the
    // server and be counted.
    TestWait::run(SiteAddressPanel::kCheckDelayMs + 150);
    QCOMPARE(env.to("GET", QStringLiteral("/api/vhost/check")).size(), sent);

    typeInto(panel->addressField(), QStringLiteral("adalove"));
    QTRY_VERIFY(panel->claimButton()->isEnabled());
    panel->claimButton()->click();
    QTRY_COMPARE(env.notice(), QStringLiteral("Your address is now adalove.corvel.site"));
    QTRY_VERIFY(!panel->claiming());
    QCOMPARE(obj(env.to("POST", QStringLiteral("/api/vhost")).first().body), QJsonObject({{"name", "adalove"}}));
    QCOMPARE(vhostReads, 2);
    // After the claim the panel is back at rest with a name: the button now offers "Rename", the
    // message is gone, and the button stays off until another name has been checked.
    QCOMPARE(panel->addressField()->text(), QStringLiteral("adalove"));
    QCOMPARE(panel->claimButton()->text(), QStringLiteral("Rename"));
    QCOMPARE(panel->checkMessage(), QString());
    QVERIFY(!panel->claimButton()->isEnabled());
    // The name already held is not checked.
    const int before = env.to("GET", QStringLiteral("/api/vhost/check")).size();
    // Typing a letter and deleting it leads back to the held name. That name is the user's own, so
    // asking whether it is free would only bring a refusal.
    typeInto(panel->addressField(), QStringLiteral("x"));
    QTest::keyClick(panel->addressField()->line(), Qt::Key_Backspace);
    TestWait::run(SiteAddressPanel::kCheckDelayMs + 150);
    QCOMPARE(env.to("GET", QStringLiteral("/api/vhost/check")).size(), before);
    QCOMPARE(panel->checkMessage(), QString());
  }

  // The check says the name is free, but the claim itself is refused with 409. A good check
  // therefore promises nothing, and the panel has to keep the old name.
  void aRefusedClaimSaysSo() {
    Env env;
    env.http().routeJson("GET", QStringLiteral("/api/vhost"), R"({"name":"ada","host":"ada.corvel.site","fallback_host":""})");
    env.http().routeJson("GET", QStringLiteral("/api/domains"), "{}", 500);
    env.http().routeJson("GET", QStringLiteral("/api/vhost/check"), R"({"available":true})");
    env.http().routeJson("POST", QStringLiteral("/api/vhost"), R"({"error":"reserved word"})", 409);
    auto* panel = env.place(new SiteAddressPanel(env.client()));
    panel->start();
    QTRY_VERIFY(panel->addressLoaded());
    // No permanent host: the suffix comes from the address host.
    QCOMPARE(panel->hostedSuffix(), QStringLiteral(".corvel.site"));
    QCOMPARE(texts(panel, QStringLiteral("siteFriendlyLine")),
             QStringList{"Friendly address: ada.corvel.site. You can rename it; the permanent host above never changes."});
    typeInto(panel->addressField(), QStringLiteral("lace"));
    QTRY_VERIFY(panel->claimButton()->isEnabled());
    panel->claimButton()->click();
    QTRY_COMPARE(env.notice(), QStringLiteral("Could not claim that address."));
    QTRY_VERIFY(!panel->claiming());
    // The name shown is still the one the server holds, not the one that was typed.
    QCOMPARE(panel->addressName(), QStringLiteral("ada"));
  }

  // The record carries can_rename_at. With it the field and the button are both off, and a line
  // tells the user why, so no check or claim can start.
  void aLimitedRenameLocksTheField() {
    Env env;
    env.http().routeJson("GET", QStringLiteral("/api/vhost"),
                         R"({"name":"ada","host":"ada.corvel.site","fallback_host":"k.corvel.site","can_rename_at":"2027-01-01T00:00:00Z"})");
    env.http().routeJson("GET", QStringLiteral("/api/domains"), "{}", 500);
    auto* panel = env.place(new SiteAddressPanel(env.client()));
    panel->start();
    QTRY_VERIFY(panel->addressLoaded());
    QVERIFY(!panel->addressField()->isEnabled());
    QVERIFY(!panel->claimButton()->isEnabled());
    QCOMPARE(texts(panel, QStringLiteral("siteRenameLater")), QStringList{"You can rename again later (renames are limited)."});
  }

  // --- Domains ---------------------------------------------------------------------

  void eachDomainTellsTheRecordsToSet() {
    Env env;
    // The address fails here, the mirror of the tests above: the domains have to load and show
    // without it.
    env.http().routeJson("GET", QStringLiteral("/api/vhost"), "{}", 500);
    env.http().routeJson("GET", QStringLiteral("/api/domains"), R"({"domains":[
      {"domain":"example.co.uk","verified":false,"routing_target":"sites.corvel.net","record_type":"TXT","record_name":"_corvel.example.co.uk","record_value":"v=abc"},
      {"domain":"blog.example.co.uk","verified":"true","routing_target":"sites.corvel.net","record_name":"_corvel.blog","record_value":"v=def"},
      "not a record",
      {"domain":"live.example.com","verified":true,"routing_target":"sites.corvel.net"}]})");
    auto* panel = env.place(new SiteAddressPanel(env.client()));
    panel->start();
    QTRY_VERIFY(panel->domainsLoaded());
    QVERIFY(!panel->addressLoaded());
    // Four entries came and one is a plain string. It is left out, and the domains after it still
    // appear.
    QCOMPARE(int(panel->domains().size()), 3);
    const QList<QWidget*> cards = cardsOf(panel);
    QCOMPARE(cards.size(), 3);
    // example.co.uk is itself the registered domain, although it has three parts, and DNS allows
    // no CNAME at the top of a zone. So it is told to use an A or ALIAS record, while
    // blog.example.co.uk gets a CNAME. Counting dots alone would get this wrong.
    QCOMPARE(texts(cards[0], QStringLiteral("domainRouting")),
             QStringList{"2. Point the domain at us: A / ALIAS record to sites.corvel.net"});
    QCOMPARE(texts(cards[1], QStringLiteral("domainRouting")), QStringList{"2. Point the domain at us: CNAME to sites.corvel.net"});
    // The label is made from the record type and the word "name", so a different type in the
    // answer would change the text.
    QCOMPARE(texts(cards[0], QStringLiteral("dnsLabel")), (QStringList{"TXT name", "value"}));
    QCOMPARE(texts(cards[0], QStringLiteral("dnsValue")), (QStringList{"_corvel.example.co.uk", "v=abc"}));
    // No record type: a TXT record; a "verified" that is not exactly true is pending.
    QCOMPARE(texts(cards[1], QStringLiteral("dnsLabel")), (QStringList{"TXT name", "value"}));
    QCOMPARE(texts(cards[1], QStringLiteral("domainPill")), QStringList{"Pending"});
    // Verified: the header alone.
    QCOMPARE(texts(cards[2], QStringLiteral("domainPill")), QStringList{"Live · HTTPS"});
    // A live domain has nothing left to set up, so neither the records nor the button to verify
    // are offered.
    QVERIFY(texts(cards[2], QStringLiteral("dnsLabel")).isEmpty());
    QVERIFY(!cards[2]->findChild<QPushButton*>(QStringLiteral("domainVerify")));
    // Copy puts the value on the clipboard.
    cards[0]->findChildren<QToolButton*>(QStringLiteral("dnsCopy")).at(1)->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("v=abc"));
    QCOMPARE(env.notice(), QStringLiteral("value copied"));
  }

  // The server here remembers what happened to it, so after each step the cards have to follow its
  // list and not a guess made by the panel.
  void verifyAndRemoveAskTheServerAndReload() {
    Env env;
    bool live = false;
    QStringList listed{QStringLiteral("blog.example.com"), QStringLiteral("shop.example.com")};
    env.http().routeJson("GET", QStringLiteral("/api/vhost"), "{}", 500);
    env.http().route("GET", QStringLiteral("/api/domains"), [&](const Request&) {
      QJsonArray list;
      // Only the blog domain ever becomes verified, and only once `live` is set, so the shop card
      // stays pending as a contrast.
      for (const QString& d : listed)
        list.append(QJsonObject{{"domain", d}, {"verified", live && d.startsWith("blog")}, {"routing_target", "t.example"}});
      return Response::json(QJsonObject{{"domains", list}});
    });
    int verifies = 0;
    env.http().route("POST", QStringLiteral("/api/domains/verify"), [&](const Request&) {
      // Refuses the first try and accepts the second: `verifies` goes to 1, which is not above 1,
      // and then to 2, which is.
      live = ++verifies > 1;
      return Response::json(QJsonObject{{"verified", live}});
    });
    env.http().route("DELETE", QStringLiteral("/api/domains"), [&](const Request& r) {
      listed.removeAll(r.query.queryItemValue(QStringLiteral("domain")));
      return Response::json(QByteArray("{}"));
    });
    auto* panel = env.place(new SiteAddressPanel(env.client()));
    panel->start();
    QTRY_VERIFY(panel->domainsLoaded());
    // Looks the button up on every call, because a reload can replace the cards and a pointer kept
    // from before would then be stale.
    auto verifyButton = [&] {
      return cardsOf(panel).first()->findChild<ThemedButton*>(QStringLiteral("domainVerify"));
    };
    verifyButton()->click();
    QVERIFY(panel->domainBusy());
    QTRY_COMPARE(env.notice(), QStringLiteral("Not verified yet."));
    QTRY_VERIFY(!panel->domainBusy());
    QCOMPARE(obj(env.to("POST", QStringLiteral("/api/domains/verify")).first().body), QJsonObject({{"domain", "blog.example.com"}}));
    // The list is read once at the start and once after the check, even though the answer was no.
    QCOMPARE(env.to("GET", QStringLiteral("/api/domains")).size(), 2);
    verifyButton()->click();
    QTRY_COMPARE(env.notice(), QStringLiteral("blog.example.com is verified. HTTPS provisions automatically."));
    // The notice can appear before the reload has brought the new state, so the pill is polled.
    QTRY_COMPARE(texts(cardsOf(panel).first(), QStringLiteral("domainPill")),
                 QStringList{"Live · HTTPS"});

    // Remove asks first; Cancel sends nothing.
    auto removeOf = [&](int card) {
      return cardsOf(panel).at(card)->findChild<QToolButton*>(QStringLiteral("domainRemove"));
    };
    // Card 1 is the second domain, shop.example.com. Removing the second one shows that the button
    // acts on its own card and not on the first.
    removeOf(1)->click();
    QVERIFY(env.confirm(false));
    TestWait::run(50);
    QVERIFY(env.to("DELETE", QStringLiteral("/api/domains")).isEmpty());
    removeOf(1)->click();
    QVERIFY(env.confirm(true));
    QTRY_COMPARE(int(panel->domains().size()), 1);
    const Request removed = env.to("DELETE", QStringLiteral("/api/domains")).first();
    // The domain travels in the query, and the DELETE has an empty body.
    QCOMPARE(removed.query.queryItemValue(QStringLiteral("domain")), QStringLiteral("shop.example.com"));
    QVERIFY(removed.body.isEmpty());
  }

  // Sends three texts that must stop in the panel, then one that is accepted and one that the
  // server refuses. The route for POST is live from the start, so a text let through too early
  // would be recorded.
  void addingValidatesBeforeItSends() {
    Env env;
    QStringList listed;
    env.http().routeJson("GET", QStringLiteral("/api/vhost"), "{}", 500);
    env.http().route("GET", QStringLiteral("/api/domains"), [&](const Request&) {
      QJsonArray list;
      for (const QString& d : listed) list.append(QJsonObject{{"domain", d}});
      return Response::json(QJsonObject{{"domains", list}});
    });
    env.http().route("POST", QStringLiteral("/api/domains"), [&](const Request& r) {
      const QString d = r.json().toObject().value("domain").toString();
      // A refusal does not touch `listed`, so a reload after it would show the same domains as
      // before.
      if (d == QLatin1String("taken.example.com")) return Response::json(QByteArray(R"({"error":"domain already in use"})"), 409);
      listed << d;
      return Response::json(QByteArray("{}"));
    });
    auto* panel = env.place(new SiteAddressPanel(env.client()));
    panel->start();
    QTRY_VERIFY(panel->domainsLoaded());
    // Blank: nothing at all.
    panel->newDomainField()->setText(QStringLiteral("   "));
    panel->addButton()->click();
    // Not a domain name: told here, never sent.
    panel->newDomainField()->setText(QStringLiteral("my_site.example.com"));
    panel->addButton()->click();
    QCOMPARE(env.notice(), QStringLiteral("That is not a valid domain name."));
    // 64 letters are one more than the 63 that DNS allows for one part of a name, so this is the
    // shortest part that has to be refused.
    panel->newDomainField()->setText(QString(64, u'a') + QStringLiteral(".com"));
    // Return in the field goes through the same checks as the button.
    QTest::keyClick(panel->newDomainField()->line(), Qt::Key_Return);
    QCOMPARE(env.notice(), QStringLiteral("Each part of a domain name can be at most 63 characters."));
    TestWait::run(50);
    // Covers all three tries at once: the blank, the underscore and the part that was too long.
    QVERIFY(env.to("POST", QStringLiteral("/api/domains")).isEmpty());

    panel->newDomainField()->setText(QStringLiteral("  Blog.Example.COM "));
    QTest::keyClick(panel->newDomainField()->line(), Qt::Key_Return);
    QVERIFY(!panel->addButton()->isEnabled());
    QTRY_COMPARE(int(panel->domains().size()), 1);
    QTRY_VERIFY(!panel->domainBusy());
    // Trimmed and in lower case, "  Blog.Example.COM " arrives as blog.example.com, since case has
    // no meaning in a domain name.
    QCOMPARE(obj(env.to("POST", QStringLiteral("/api/domains")).first().body), QJsonObject({{"domain", "blog.example.com"}}));
    QCOMPARE(panel->newDomainField()->text(), QString());
    QVERIFY(panel->addButton()->isEnabled());

    panel->newDomainField()->setText(QStringLiteral("taken.example.com"));
    panel->addButton()->click();
    // Unlike a refused claim, this notice passes on the server's reason, which is why the test
    // looks for that part of the text only.
    QTRY_VERIFY(env.notice().contains(QStringLiteral("domain already in use")));
    QTRY_VERIFY(!panel->domainBusy());
    // After a success the field was emptied; after a refusal the text stays, so the user can
    // correct it.
    QCOMPARE(panel->newDomainField()->text(), QStringLiteral("taken.example.com"));
  }

  // --- Profile ---------------------------------------------------------------------

  void aProfileThatDidNotLoadCannotBeSaved() {
    // A form that failed to load shows empty fields. Saving them would wipe the profile on the
    // server, so saving has to stay impossible until a read has worked.
    Env env;
    int reads = 0;
    env.http().route("GET", QStringLiteral("/api/profile"), [&](const Request&) {
      // Only the first read fails. Every later one answers, which lets the retry button succeed on
      // the same route.
      if (++reads == 1) return Response::json(QByteArray(R"({"error":"database locked"})"), 503);
      return Response::json(QByteArray(R"({"role":"Engineer","focus":"Engines","preferences":"Short"})"));
    });
    env.http().routeJson("PUT", QStringLiteral("/api/profile"), "{}");
    auto* form = env.place(new ProfileFields(env.client()));
    QTRY_VERIFY(!form->isLoading());
    QVERIFY(!form->loadError().isEmpty());
    QVERIFY(form->findChild<QLabel*>(QStringLiteral("profileLoadError"))->isVisible());
    QVERIFY(!form->saveButton()->isEnabled());
    QVERIFY(!form->roleField()->isEnabled());
    // Calls save() directly and so gets past the disabled button. The method has to refuse by
    // itself, because the button is not the only way to reach it.
    form->save();
    TestWait::run(50);
    QVERIFY(env.to("PUT", QStringLiteral("/api/profile")).isEmpty());

    form->findChild<QPushButton*>(QStringLiteral("profileRetry"))->click();
    QTRY_VERIFY(!form->isLoading());
    QCOMPARE(form->loadError(), QString());
    QVERIFY(!form->findChild<QLabel*>(QStringLiteral("profileLoadError"))->isVisible());
    QVERIFY(form->saveButton()->isEnabled());
    QCOMPARE(form->roleField()->text(), QStringLiteral("Engineer"));
    // The answer had no projects, so the field is empty. The save below still sends the key with
    // an empty text.
    QCOMPARE(form->projectsField()->text(), QString());
    form->roleField()->setText(QStringLiteral("  Engineer and writer "));
    // Only the outer spaces and line breaks may go. The break between the two lines and the angle
    // brackets are part of the text and have to arrive unchanged.
    form->preferencesField()->setText(QStringLiteral("\n Short summaries\nclients/<name> \n"));
    form->saveButton()->click();
    // The second click falls into the running save and must not send again; the single PUT counted
    // below proves it.
    form->saveButton()->click();
    QCOMPARE(form->saveButton()->text(), QStringLiteral("Saving…"));
    QCOMPARE(form->statusText(), QString());
    QTRY_COMPARE(form->statusText(), QStringLiteral("Saved. Agents see this on their next connection."));
    const QList<Request> puts = env.to("PUT", QStringLiteral("/api/profile"));
    QCOMPARE(puts.size(), 1);
    // In the raw string literal \n stays a backslash and an n, which is how JSON writes the line
    // break inside the text.
    QCOMPARE(puts.first().body, QByteArray(R"({"role":"Engineer and writer","focus":"Engines","projects":"",)"
                                           R"("preferences":"Short summaries\nclients/<name>"})"));
    QVERIFY(form->saveButton()->isEnabled());
  }

  // Even a 401 must leave the typed text alone and the button on, so that the user can save again
  // once the connection is in order.
  void aFailedProfileSaveKeepsTheText() {
    Env env;
    env.http().routeJson("GET", QStringLiteral("/api/profile"), R"({"role":"Engineer"})");
    env.http().routeJson("PUT", QStringLiteral("/api/profile"), "{}", 401);
    auto* form = env.place(new ProfileFields(env.client()));
    QTRY_VERIFY(!form->isLoading());
    form->focusField()->setText(QStringLiteral("Boats"));
    form->saveButton()->click();
    QTRY_COMPARE(form->statusText(), QStringLiteral("Could not save. Check your daemon connection."));
    QCOMPARE(form->focusField()->text(), QStringLiteral("Boats"));
    QVERIFY(form->saveButton()->isEnabled());
  }

  // --- Inbox -----------------------------------------------------------------------

  void theInboxAddressIsRegeneratedOnlyWhenConfirmed() {
    Env env;
    // The handler captures this and `status` by reference, so the test changes the server's
    // behaviour between clicks without registering a new route.
    QByteArray answer = R"({"address":"new-7f3k@in.corvel.cloud"})";
    int status = 200;
    // The address has a space at each end; the field has to show it trimmed.
    env.http().routeJson("GET", QStringLiteral("/api/email-address"), R"({"address":" old-2a9q@in.corvel.cloud "})");
    env.http().route("POST", QStringLiteral("/api/email-address/regenerate"),
                     [&](const Request&) { return Response::json(answer, status); });
    // The section also holds the panels for the site, the profile and the address. Empty objects
    // give their loads an answer, so their requests do not end in errors.
    for (const char* path : {"/api/site", "/api/profile", "/api/vhost", "/api/domains"})
      env.http().routeJson("GET", QString::fromLatin1(path), "{}");
    SettingsContext ctx(env.client(), nullptr, {}, &env.window);
    auto* section = env.place(new SettingsSiteSection(&ctx));
    // Nothing has asked for the address yet, and until one is known the area stays hidden. The
    // load is started by the context, not by the section.
    QVERIFY(!section->inboxArea()->isVisible());
    ctx.loadEmail();
    QTRY_VERIFY(section->inboxArea()->isVisible());
    QCOMPARE(section->inboxField()->value(), QStringLiteral("old-2a9q@in.corvel.cloud"));

    section->regenerateButton()->click();
    QVERIFY(env.confirm(false));
    TestWait::run(50);
    QVERIFY(env.to("POST", QStringLiteral("/api/email-address/regenerate")).isEmpty());
    // Cancel has to bring the button back; otherwise the next click would do nothing.
    QVERIFY(section->regenerateButton()->isEnabled());

    section->regenerateButton()->click();
    QVERIFY(env.confirm(true));
    QTRY_COMPARE(env.notice(), QStringLiteral("New inbox address generated."));
    QCOMPARE(section->inboxField()->value(), QStringLiteral("new-7f3k@in.corvel.cloud"));
    QVERIFY(!section->regenerating());
    QVERIFY(section->regenerateButton()->isEnabled());

    // An answer without an address keeps the one shown.
    answer = "{}";
    // The next success shows the same sentence. With the old notice still up, the wait would end
    // at once without proving anything.
    NoticeArea::of(&env.window)->hideCurrent();
    section->regenerateButton()->click();
    QVERIFY(env.confirm(true));
    QTRY_COMPARE(env.notice(), QStringLiteral("New inbox address generated."));
    // The answer was 200 with no address in it. The shown one stays, since an empty field would
    // leave the user without any address to copy.
    QCOMPARE(section->inboxField()->value(), QStringLiteral("new-7f3k@in.corvel.cloud"));

    status = 500;
    section->regenerateButton()->click();
    QVERIFY(env.confirm(true));
    QTRY_COMPARE(env.notice(), QStringLiteral("Could not regenerate the address."));
    QCOMPARE(section->inboxField()->value(), QStringLiteral("new-7f3k@in.corvel.cloud"));
    QTRY_VERIFY(section->regenerateButton()->isEnabled());
    // Four clicks, one of them cancelled, make 3 requests. The failed one counts too.
    QCOMPARE(env.to("POST", QStringLiteral("/api/email-address/regenerate")).size(), 3);
  }

  void withoutAnInboxTheAreaTakesNoSpace() {
    Env env;
    // An address of blanks only is empty once trimmed, so it counts as having no inbox.
    env.http().routeJson("GET", QStringLiteral("/api/email-address"), R"({"address":"  "})");
    SettingsContext ctx(env.client(), nullptr, {}, &env.window);
    auto* section = env.place(new SettingsSiteSection(&ctx));
    ctx.loadEmail();
    QTRY_COMPARE(env.to("GET", QStringLiteral("/api/email-address")).size(), 1);
    // The count above shows only that the request arrived. The pause lets the answer come back, so
    // the area is checked after the load and not before it.
    TestWait::run(50);
    QVERIFY(!ctx.hasInbox());
    // isHidden() is true only when the widget itself was hidden, whatever its parents do, and a
    // layout gives no room to such a widget.
    QVERIFY(section->inboxArea()->isHidden());
  }
};

// Creates the application object before any test runs, which the widgets and the clipboard need.
QTEST_MAIN(TestSiteSettings)
#include "tst_site_settings.moc"
