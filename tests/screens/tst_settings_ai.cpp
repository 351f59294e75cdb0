// test-options: WEBENGINE TIMEOUT 600 LIBS corvel_app_harness Qt6::WebEngineWidgets
// The AI features of the settings as the application assembles it: the section opened
// from the home, a page per feature, the provider panels against the server's settings
// routes (keys written and never read back, managed features, failed saves), and the
// device's read-aloud voice as playback uses it.
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

#include "app/api/corvel_client.h"
#include "app/screens/settings/ai_capability_settings.h"
#include "app/screens/settings/embedding_settings.h"
#include "app/screens/settings/settings_context.h"
#include "app/screens/settings/settings_screen.h"
#include "app/screens/shell/home.h"
#include "app/services/app_prefs.h"
#include "app/services/read_aloud.h"
#include "app/widgets/root_navigator.h"
#include "app/widgets/settings_page.h"
#include "support/api_test_env.h"
#include "support/configured_app.h"
#include "support/feed_server.h"
#include "support/log_capture.h"
#include "support/test_http_server.h"
#include "support/test_wait.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

namespace {

// The server's side of "/api/settings/<name>": what it holds per name, reported as the
// server reports it (a held key only as a mark that there is one).
struct AiSettingsServer {
  // The model and the base URL are reported back as they are. The key never is: the GET route
  // sends "set" in its place.
  struct Held {
    QString key;
    QString model;
    QString baseUrl;
  };
  // A name without an entry is answered like an empty one: not enabled, with no key, model or base
  // URL.
  QHash<QString, Held> held;
  // Answered instead of the document, per name, while set.
  QHash<QString, QByteArray> rawDocument;
  // While set, a fault answers every name and comes before both rawDocument and held. It stays
  // until it is reset, so one fault can cover a save and its retry or just one of them.
  std::optional<Response> getFault;
  std::optional<Response> putFault;

  // The routes capture this object and read its fields on each request. Tests can therefore change
  // an answer at any time without installing again, but the object must stay in place while the
  // server answers.
  void install(TestHttpServer& http) {
    http.routePrefix("GET", QStringLiteral("/api/settings/"), [this](const Request& r) {
      if (getFault) return *getFault;
      // Cuts off the 14 characters of the prefix, so "/api/settings/stt" gives "stt".
      const QString name = r.path.mid(int(qstrlen("/api/settings/")));
      if (rawDocument.contains(name)) return Response::json(rawDocument.value(name));
      // value() returns an empty entry for an unknown name without adding one, so reading leaves
      // the map unchanged.
      const Held h = held.value(name);
      // "enabled" follows from the key alone: a saved model without a key still reports a feature
      // that is off.
      QJsonObject doc{{"enabled", !h.key.isEmpty()},
                      {"managed", false},
                      {"api_key", h.key.isEmpty() ? QString() : QStringLiteral("set")},
                      {"model", h.model},
                      {"base_url", h.baseUrl}};
      return Response::json(QJsonValue(doc));
    });
    http.routePrefix("PUT", QStringLiteral("/api/settings/"), [this](const Request& r) {
      // Returns before anything is stored. Even a fault that is a plain success leaves the held
      // values as they were.
      if (putFault) return *putFault;
      const QString name = r.path.mid(int(qstrlen("/api/settings/")));
      const QJsonObject body = r.json().toObject();
      // The first save for a name creates its entry here.
      Held& h = held[name];
      // An empty key keeps the one held.
      if (!body.value("api_key").toString().isEmpty()) h.key = body.value("api_key").toString();
      // Unlike the key, the model and the base URL are overwritten even by an empty text, which is
      // how a user clears them.
      h.model = body.value("model").toString();
      h.baseUrl = body.value("base_url").toString();
      return Response::json(QByteArray("{}"));
    });
  }
  void reset() {
    held.clear();
    rawDocument.clear();
    getFault.reset();
    putFault.reset();
  }
};

// JSON written with single quotes, for legibility.
QByteArray q(const char* text) {
  // Every single quote is replaced, so a text passed in cannot contain an apostrophe of its own.
  QByteArray out(text);
  out.replace('\'', '"');
  return out;
}

// isVisibleTo() tells whether the widget would show if the root did, so the answer does not depend
// on the window itself. A null widget counts as not visible.
bool visibleIn(const QWidget* w, const QWidget* root) { return w && w->isVisibleTo(root); }

}  // namespace

// One server and one application serve all the tests. initTestCase() starts them, init() empties
// the server's state and request log before each data row, and cleanup() returns to the home and
// the default voice. A test may therefore rely on an unconfigured server, but not on a fresh
// application.
class TestSettingsAi : public QObject {
  Q_OBJECT

  QTemporaryDir tmp;
  // Declared before the feed, which takes its address; members are initialised in the order of
  // their declaration.
  TestHttpServer http;
  FeedServer feed{&http};
  AiSettingsServer ai;
  ConfiguredApp configured;
  // Points into configured.app, which owns it, and is not to be used after cleanupTestCase().
  AppHarness* app = nullptr;
  // A QPointer, because the screen can be destroyed when the pages are popped between tests; it
  // then reads null instead of dangling.
  QPointer<SettingsScreen> _screen;  // the one open last

  RootNavigator* nav() const { return RootNavigator::of(app->home()); }
  // Null when the page on top is of another type. Callers ask again each time, as the top changes
  // with every page opened or closed.
  SettingsPage* topPage() const { return qobject_cast<SettingsPage*>(nav()->top()); }

  // The AI features section as the user reaches it: the settings from the home, then
  // its row in the sidebar.
  QWidget* openSection() {
    // A screen open already is used as it is.
    if (!qobject_cast<SettingsScreen*>(nav()->top())) app->home()->openSettings();
    // Read again after the opening, so it covers both the screen just opened and the one that was
    // there before.
    auto* screen = qobject_cast<SettingsScreen*>(nav()->top());
    _screen = screen;
    if (!screen) return nullptr;
    auto* row = screen->findChild<QWidget*>(QStringLiteral("settingsTile_search"));
    if (!row) return nullptr;
    QTest::mouseClick(row, Qt::LeftButton);
    // The body may not exist until its section is chosen, so the lambda looks it up on each try
    // instead of once before the wait.
    if (!TestWait::until([&] {
          QWidget* body = screen->sectionBody(QStringLiteral("search"));
          return body && body->isVisible();
        }))
      return nullptr;
    return screen->sectionBody(QStringLiteral("search"));
  }
  // All tiles share one object name and are told apart by their accessible name, which is the
  // title shown.
  static QWidget* tile(QWidget* section, const QString& title) {
    for (QWidget* w : section->findChildren<QWidget*>(QStringLiteral("dataTile")))
      if (w->accessibleName() == title) return w;
    return nullptr;
  }
  // The page a tile of the section opens.
  SettingsPage* openFeature(const QString& title) {
    QWidget* section = openSection();
    QWidget* t = section ? tile(section, title) : nullptr;
    if (!t) return nullptr;
    QTest::mouseClick(t, Qt::LeftButton);
    // The title of the page must equal that of the tile. Checking it keeps the settings screen, or
    // a page still on top, from being taken for the new one.
    if (!TestWait::until([&] { return topPage() && topPage()->title() == title && topPage()->isVisible(); }))
      return nullptr;
    return topPage();
  }
  // The page's provider panel once it has loaded.
  AiProviderPanel* openPanel(const QString& title) {
    SettingsPage* page = openFeature(title);
    auto* panel = page ? page->findChild<AiProviderPanel*>() : nullptr;
    // The fields are filled from the server's answer. Reading or typing before loading has ended
    // would race with that answer.
    if (!panel || !TestWait::until([&] { return !panel->loading(); }, 10000)) return nullptr;
    return panel;
  }
  static QLineEdit* field(AiProviderPanel* panel, const char* name) {
    return panel->findChild<QLineEdit*>(QString::fromLatin1(name));
  }
  // Gives "<hidden>" for a label that is missing or not shown. This keeps a hidden label apart
  // from a visible one with an empty text, and one comparison checks both text and visibility.
  static QString labelText(AiProviderPanel* panel, const char* name) {
    auto* l = panel->findChild<QLabel*>(QString::fromLatin1(name));
    return l && l->isVisibleTo(panel) ? l->text() : QStringLiteral("<hidden>");
  }
  static QPushButton* saveButton(AiProviderPanel* panel) {
    return panel->findChild<QPushButton*>(QStringLiteral("aiSave"));
  }
  // Goes through key events instead of setText(), so the field keeps an undo history as it does
  // for a user; the test of the forgotten key depends on that. An empty text just clears the
  // field.
  static void type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
  }
  // Presses Save and waits for the save to end.
  static bool save(AiProviderPanel* panel) {
    // True means only that the save has ended, not that it succeeded. The outcome is read from the
    // "aiMessage" label. A missing or disabled button gives false without a click.
    QPushButton* b = saveButton(panel);
    if (!b || !b->isEnabled()) return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return TestWait::until([&] { return !panel->saving(); }, 10000);
  }
  // The saves since the last clearRequests(), in the order of the server's log, so first() and
  // last() can be relied on.
  QList<Request> puts() const {
    QList<Request> out;
    for (const Request& r : http.requests())
      if (r.method == "PUT" && r.path.startsWith(QLatin1String("/api/settings/"))) out << r;
    return out;
  }

 private slots:
  // The order counts: the temporary directory and the routes are in place before the application
  // starts, as it may write files and send requests from its first moment.
  void initTestCase() {
    QVERIFY(tmp.isValid());
    // This run's temporary files alone, to look through for keys.
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    QVERIFY(http.listen());
    http.route("GET", QStringLiteral("/sync/stream"), [](const Request&) { return eventStream(); });
    ai.install(http);
    QVERIFY(configured.startApp(http.baseUrl()));
    // Kept as a plain pointer for the helpers; configured remains the owner.
    app = configured.app.get();
  }
  void init() {
    ai.reset();
    http.clearRequests();
  }
  // Depth 1 is the home alone, 2 adds the settings and 3 a feature's page. Without the return to
  // the home, openSection() would reuse the screen left by the previous test. The voice is a
  // setting of the device, so it would otherwise carry over as well.
  void cleanup() {
    nav()->popToFirst();
    QTRY_COMPARE(nav()->depth(), 1);
    AppPrefs::setReadAloudVoice(QString());
  }
  // Ends the application while the server and the temporary directory, members of this class,
  // still exist.
  void cleanupTestCase() { configured.app.reset(); }

  // --- The section and its pages --------------------------------------------------

  void eachTileOpensItsOwnPage_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("keyLabel");
    QTest::addColumn<QString>("keyHint");
    // "model" is the text in the field and "modelHint" its placeholder. Search fills in a real
    // default and has no hint; the other features leave the field empty and only hint at a model.
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("modelHint");
    QTest::addColumn<QString>("baseHint");
    const QString xai = QStringLiteral("https://api.x.ai/v1");
    const QString openai = QStringLiteral("https://api.openai.com/v1");
    // Search has a panel name of its own, while the others are named "aiCapability_" followed by
    // the name their settings have on the server.
    QTest::newRow("search") << "Search (semantic)" << "embeddingSettings"
                            << "Search your notes by meaning, not just keywords. The daemon embeds your notes with a "
                               "provider you choose and ranks them on your machine. Keyword search always works "
                               "offline; semantic search needs this set up and a connection. Your notes’ text is "
                               "sent to the provider you pick."
                            << "OpenAI API key" << "sk-…" << "text-embedding-3-small" << "" << openai;
    QTest::newRow("ocr") << "Image OCR" << "aiCapability_vision"
                         << "Read the text inside images you attach so it becomes part of search. Uses a "
                            "vision-capable chat model; with no key of its own it reuses your semantic search "
                            "provider. PDF and Office document text is always extracted, no setup needed."
                         << "API key" << "sk-…" << "" << "gpt-4o-mini" << openai;
    QTest::newRow("dictation") << "Dictation" << "aiCapability_stt"
                               << "Dictate notes with the mic button: your speech is transcribed and cleaned into a "
                                  "real note, and voice memos you attach become searchable. Uses the xAI speech API."
                               << "xAI API key" << "xai-…" << "" << "grok-stt" << xai;
    QTest::newRow("read aloud") << "Read Aloud" << "aiCapability_tts"
                                << "Have any note read back to you from the note menu. Voices: ara (warm), eve "
                                   "(upbeat), rex (clear), sal (balanced), leo (strong). Uses the xAI speech API."
                                << "xAI API key" << "xai-…" << "" << "grok-tts" << xai;
    QTest::newRow("cleanup") << "Note Cleanup" << "aiCapability_llm"
                             << "The language model that turns raw dictation into a clean, titled, filed note (your "
                                "exact words are always kept in version history). Without it, dictation saves the "
                                "raw transcript."
                             << "API key" << "xai-…" << "" << "grok-4.3" << xai;
  }
  void eachTileOpensItsOwnPage() {
    QFETCH(QString, title);
    QFETCH(QString, panel);
    QFETCH(QString, description);
    QFETCH(QString, keyLabel);
    QFETCH(QString, keyHint);
    QFETCH(QString, model);
    QFETCH(QString, modelHint);
    QFETCH(QString, baseHint);
    QWidget* section = openSection();
    QVERIFY(section);
    // The section lists the features and shows no panel of its own.
    QStringList titles;
    // The whole list is compared, so a missing tile, an extra one or a changed order fails.
    for (QWidget* w : section->findChildren<QWidget*>(QStringLiteral("dataTile"))) titles << w->accessibleName();
    QCOMPARE(titles, (QStringList{"Search (semantic)", "Image OCR", "Dictation", "Read Aloud", "Note Cleanup"}));
    QVERIFY(!section->findChild<AiProviderPanel*>());

    // Finds the settings already on top from the call above and uses that screen, which is why the
    // depth below is 3.
    AiProviderPanel* p = openPanel(title);
    QVERIFY(p);
    QCOMPARE(p->objectName(), panel);
    QCOMPARE(nav()->depth(), 3);
    QVERIFY(visibleIn(p->findChild<QWidget*>(QStringLiteral("aiForm")), p));
    QVERIFY(!visibleIn(p->findChild<QWidget*>(QStringLiteral("aiManagedBox")), p));
    // At most 620 wide, and that wide where the window has room.
    QTRY_COMPARE(p->width(), 620);
    // Wrapped texts get the height they need at the width they are shown at.
    QTRY_VERIFY([&] {
      // heightForWidth() gives the height the wrapped text needs at its present width. A label
      // lower than that would cut off its last lines. The whole check runs again on each retry,
      // since a new width changes the height needed.
      for (QLabel* l : topPage()->findChildren<QLabel*>())
        if (l->isVisible() && l->wordWrap() && l->height() < l->heightForWidth(l->width())) return false;
      return true;
    }());
    const auto texts = p->findChildren<QLabel*>();
    // The description is looked for by its complete text among all labels of the panel.
    QVERIFY(std::any_of(texts.begin(), texts.end(), [&](QLabel* l) { return l->text() == description; }));
    QCOMPARE(labelText(p, "aiStatus"), QStringLiteral("Not configured"));
    QCOMPARE(labelText(p, "aiKeyFieldLabel"), keyLabel);
    // The key is masked while it is typed.
    QCOMPARE(field(p, "aiKeyField")->echoMode(), QLineEdit::Password);
    QCOMPARE(field(p, "aiKeyField")->placeholderText(), keyHint);
    QCOMPARE(labelText(p, "aiModelFieldLabel"), QStringLiteral("Model"));
    QCOMPARE(field(p, "aiModelField")->text(), model);
    QCOMPARE(field(p, "aiModelField")->placeholderText(), modelHint);
    QCOMPARE(labelText(p, "aiBaseUrlFieldLabel"), QStringLiteral("API base URL (optional)"));
    QCOMPARE(labelText(p, "aiBaseUrlFieldHelper"), QStringLiteral("For OpenAI-compatible providers"));
    QCOMPARE(field(p, "aiBaseUrlField")->placeholderText(), baseHint);
    QCOMPARE(saveButton(p)->text(), QStringLiteral("Save"));
    QCOMPARE(labelText(p, "aiMessage"), QStringLiteral("<hidden>"));
    if (panel == QLatin1String("embeddingSettings"))
      QCOMPARE(labelText(p, "aiModelFieldHelper"), QStringLiteral("Default: text-embedding-3-small (512-dim)"));
    // Only the Read Aloud page has the voice.
    QCOMPARE(bool(topPage()->findChild<QComboBox*>(QStringLiteral("readAloudVoice"))), title == "Read Aloud");

    // Back returns to the section.
    QTest::mouseClick(topPage()->findChild<QPushButton*>(QStringLiteral("pageBack")), Qt::LeftButton);
    QTRY_COMPARE(nav()->depth(), 2);
  }

  void managedShowsOnlyTheBox_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("shown");  // "form" or the box's text
    // Shown when the server manages a feature but does not report it as enabled; search and the
    // other features share this text.
    const QString off = QStringLiteral("Managed by Corvel Cloud (not enabled for this account).");
    QTest::newRow("search, provided") << "Search (semantic)" << "embedding"
                                      << q("{'managed':true,'enabled':true,'model':'m'}")
                                      << "Corvel Cloud provides semantic search for you. Nothing to configure.";
    QTest::newRow("search, not enabled") << "Search (semantic)" << "embedding"
                                         << q("{'managed':true,'enabled':false}") << off;
    QTest::newRow("dictation, provided") << "Dictation" << "stt" << q("{'managed':true,'enabled':true}")
                                         << "Corvel Cloud provides this for you. Nothing to configure.";
    // "enabled" is left out here, which counts the same as false.
    QTest::newRow("cleanup, not enabled") << "Note Cleanup" << "llm" << q("{'managed':true}") << off;
    // Only the boolean true counts.
    QTest::newRow("managed as text") << "Image OCR" << "vision"
                                     << q("{'managed':'true','enabled':1,'model':7}") << "form";
  }
  void managedShowsOnlyTheBox() {
    QFETCH(QString, title);
    QFETCH(QString, name);
    QFETCH(QByteArray, document);
    QFETCH(QString, shown);
    // Set before the page opens, because the panel loads its document on opening.
    ai.rawDocument[name] = document;
    AiProviderPanel* p = openPanel(title);
    QVERIFY(p);
    QWidget* box = p->findChild<QWidget*>(QStringLiteral("aiManagedBox"));
    if (shown == QLatin1String("form")) {
      QVERIFY(!p->managed());
      QVERIFY(!visibleIn(box, p));
      QCOMPARE(labelText(p, "aiStatus"), QStringLiteral("Not configured"));
      // A value that is not a text is taken in its text form.
      QCOMPARE(field(p, "aiModelField")->text(), QStringLiteral("7"));
      return;
    }
    QVERIFY(p->managed());
    QVERIFY(visibleIn(box, p));
    QCOMPARE(labelText(p, "aiManagedText"), shown);
    QVERIFY(!visibleIn(p->findChild<QWidget*>(QStringLiteral("aiForm")), p));
    // Asks for each field by itself, so an input placed outside the form would be noticed too.
    for (QLineEdit* e : p->findChildren<QLineEdit*>()) QVERIFY(!e->isVisibleTo(p));
    QVERIFY(!saveButton(p)->isVisibleTo(p));
  }

  // --- Saving ---------------------------------------------------------------------

  void aCapabilitySaveSendsTrimmedTextsAndForgetsTheKey() {
    AiProviderPanel* p = openPanel(QStringLiteral("Dictation"));
    QVERIFY(p);
    QLineEdit* key = field(p, "aiKeyField");
    // Spaces and a tab surround the typed values; the body checked below must hold them trimmed.
    type(key, QStringLiteral("  xai-secret-1 \t"));
    type(field(p, "aiModelField"), QStringLiteral(" grok-stt "));
    type(field(p, "aiBaseUrlField"), QStringLiteral(" https://speech.example/v1  "));
    // While the save runs the button says so and cannot be pressed.
    ai.putFault = Response::json(QByteArray("{}"));
    // This answer is a success and is there only to take 600 ms, long enough to look at the button
    // during the save. The route returns it before storing anything, so the server holds no key
    // afterwards.
    ai.putFault->delayMs = 600;
    QTest::mouseClick(saveButton(p), Qt::LeftButton);
    // Not retried: saving has to be on as soon as the click returns, which save() also relies on
    // when it waits for it to end.
    QVERIFY(p->saving());
    QCOMPARE(saveButton(p)->text(), QStringLiteral("Saving…"));
    QVERIFY(!saveButton(p)->isEnabled());
    // A click on the disabled button must do nothing; the count of one PUT below confirms it.
    QTest::mouseClick(saveButton(p), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!p->saving(), 10000);
    ai.putFault.reset();
    QCOMPARE(puts().size(), 1);
    QCOMPARE(puts().first().path, QStringLiteral("/api/settings/stt"));
    // The bytes are compared, so the order of the fields counts too: "model" comes before
    // "base_url", whereas a QJsonObject would sort them the other way round.
    QCOMPARE(puts().first().body,
             q("{'api_key':'xai-secret-1','model':'grok-stt','base_url':'https://speech.example/v1'}"));
    QCOMPARE(saveButton(p)->text(), QStringLiteral("Save"));
    QCOMPARE(labelText(p, "aiMessage"), QStringLiteral("Saved."));
    // The key is gone from the field and cannot be brought back.
    QCOMPARE(key->text(), QString());
    // Ctrl+Z would bring the key back if the field had been emptied in a way that keeps its undo
    // history.
    QTest::keyClick(key, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(key->text(), QString());

    // The server now holds a key: a reload follows it.
    ai.held[QStringLiteral("stt")] = {QStringLiteral("xai-secret-1"), QStringLiteral("grok-stt"), QString()};
    // This save sends an empty key, so the server keeps the one put into held above and its next
    // document says "set". The panel learns of the key from that reload and not from what was
    // typed.
    QVERIFY(save(p));
    QCOMPARE(puts().last().body, q("{'api_key':'','model':'grok-stt','base_url':'https://speech.example/v1'}"));
    QVERIFY(p->hasKey());
    QCOMPARE(key->placeholderText(), QStringLiteral("Stored — leave blank to keep"));
    QCOMPARE(labelText(p, "aiStatus"), QStringLiteral("Dictation is on"));
    QCOMPARE(p->findChild<QWidget*>(QStringLiteral("aiStatusIcon"))->isVisibleTo(p), true);
    // The reload after the save came after it.
    const QList<Request> all = http.requests();
    // The last request on record is the GET, so the panel showed what the server held after the
    // save and not before it.
    QCOMPARE(all.last().method, QByteArray("GET"));
    QCOMPARE(all.last().path, QStringLiteral("/api/settings/stt"));
  }

  void anEmbeddingSaveSendsItsFixedFieldsAndADefaultModel_data() {
    QTest::addColumn<QByteArray>("loaded");
    QTest::addColumn<QString>("modelShown");
    QTest::addColumn<QString>("typedModel");  // "<keep>": left as loaded
    QTest::addColumn<QByteArray>("sent");
    // What a save sends with that model and no key.
    auto sent = [](const char* model, const char* baseUrl = "") {
      return q("{'provider':'openai','api_key':'','model':'") + model + q("','base_url':'") + baseUrl +
             q("','dim':512}");
    };
    // The loaded provider "x" and dim 3072 must not come back in the save. Clearing the model
    // field leads to the default model, not to the one that was loaded.
    QTest::newRow("emptied model") << q("{'model':'text-embedding-3-large','provider':'x','dim':3072}")
                                   << "text-embedding-3-large" << "" << sent("text-embedding-3-small");
    // Three spaces trim to nothing and so count as an empty model.
    QTest::newRow("blank model") << q("{}") << "text-embedding-3-small" << "   " << sent("text-embedding-3-small");
    // A null model is treated like a missing one, and the base URL goes back just as it was
    // loaded, though nothing was typed.
    QTest::newRow("no model in the document") << q("{'model':null,'base_url':'https://e.example/v1'}")
                                              << "text-embedding-3-small" << "<keep>"
                                              << sent("text-embedding-3-small", "https://e.example/v1");
    // An empty model in the document also shows the default. What the user types then replaces it,
    // without the spaces around it.
    QTest::newRow("a model of its own") << q("{'model':''}") << "text-embedding-3-small" << " nomic-embed "
                                        << sent("nomic-embed");
  }
  void anEmbeddingSaveSendsItsFixedFieldsAndADefaultModel() {
    QFETCH(QByteArray, loaded);
    QFETCH(QString, modelShown);
    QFETCH(QString, typedModel);
    QFETCH(QByteArray, sent);
    ai.rawDocument[QStringLiteral("embedding")] = loaded;
    AiProviderPanel* p = openPanel(QStringLiteral("Search (semantic)"));
    QVERIFY(p);
    QCOMPARE(field(p, "aiModelField")->text(), modelShown);
    // Leaving the field alone needs a marker of its own, since the empty text is already a case:
    // it clears the field.
    if (typedModel != QLatin1String("<keep>")) type(field(p, "aiModelField"), typedModel);
    QVERIFY(save(p));
    QCOMPARE(puts().size(), 1);
    QCOMPARE(puts().first().path, QStringLiteral("/api/settings/embedding"));
    QCOMPARE(puts().first().body, sent);
    QCOMPARE(labelText(p, "aiMessage"), QStringLiteral("Saved. Indexing your notes in the background."));
  }

  // What a save shows, and whether the typed key stays for another try.
  void saveOutcomes_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("putStatus");  // 0: the connection is cut
    QTest::addColumn<int>("getStatus");  // the reload after the save
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("keyKept");
    const QString failed = QStringLiteral("Could not save. Check your daemon connection.");
    // A refused save keeps the typed key, and the message is the same for a server error, a 401
    // and a broken connection.
    QTest::newRow("server error") << "Image OCR" << 500 << 200 << failed << true;
    QTest::newRow("unauthorized") << "Note Cleanup" << 401 << 200 << failed << true;
    QTest::newRow("cut off") << "Read Aloud" << 0 << 200 << failed << true;
    QTest::newRow("search refused") << "Search (semantic)" << 503 << 200 << failed << true;
    // The PUT succeeded here and only the reload fails. That still counts as saved: the message
    // says so and the key is dropped.
    QTest::newRow("reload fails") << "Dictation" << 200 << 500 << "Saved." << false;
    QTest::newRow("search reload fails") << "Search (semantic)" << 200 << 500
                                         << "Saved. Indexing your notes in the background." << false;
  }
  void saveOutcomes() {
    QFETCH(QString, title);
    QFETCH(int, putStatus);
    QFETCH(int, getStatus);
    QFETCH(QString, message);
    QFETCH(bool, keyKept);
    AiProviderPanel* p = openPanel(title);
    QVERIFY(p);
    const QString typedKey = QStringLiteral("sk-typed-key-42");
    type(field(p, "aiKeyField"), typedKey);
    type(field(p, "aiModelField"), QStringLiteral("typed-model"));
    type(field(p, "aiBaseUrlField"), QStringLiteral("https://typed.example/v1"));
    if (putStatus == 0) {
      // The limit of 20 bytes lies well inside this answer, which the padding makes longer, so the
      // client gets a reply that breaks off and not a short valid one.
      Response cut = Response::json(q("{'ok':true,'padding':'xxxxxxxxxxxxxxxx'}"));
      cut.closeAfterBytes = 20;
      ai.putFault = cut;
    } else if (putStatus != 200) {
      ai.putFault = Response::json(q("{'error':'nope'}"), putStatus);
    }
    // Set only now, after the panel has loaded without a fault, so it affects just the reload that
    // follows the save.
    if (getStatus != 200) ai.getFault = Response::json(q("{'error':'down'}"), getStatus);
    QVERIFY(save(p));
    QCOMPARE(labelText(p, "aiMessage"), message);
    QCOMPARE(saveButton(p)->text(), QStringLiteral("Save"));
    QVERIFY(saveButton(p)->isEnabled());
    QCOMPARE(field(p, "aiKeyField")->text(), keyKept ? typedKey : QString());
    // The model and the base URL stay as typed in every row, including those where the reload
    // fails and there is no document to fill them from.
    QCOMPARE(field(p, "aiModelField")->text(), QStringLiteral("typed-model"));
    QCOMPARE(field(p, "aiBaseUrlField")->text(), QStringLiteral("https://typed.example/v1"));
    if (!keyKept) return;
    // Once the server answers again, the same save goes through with the key kept.
    ai.putFault.reset();
    // Forgets the failed attempt, so that the count below is that of the retry alone.
    http.clearRequests();
    QVERIFY(save(p));
    QCOMPARE(puts().size(), 1);
    // Parsed instead of compared as bytes, because the search panel sends more fields than the
    // others.
    QCOMPARE(puts().first().json().toObject().value("api_key").toString(), typedKey);
    QCOMPARE(field(p, "aiKeyField")->text(), QString());
    QVERIFY(labelText(p, "aiMessage").startsWith(QLatin1String("Saved.")));
  }

  void aFailedLoadShowsTheEmptyForm_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("model");
    QTest::newRow("search") << "Search (semantic)" << "text-embedding-3-small";
    QTest::newRow("read aloud") << "Read Aloud" << "";
  }
  void aFailedLoadShowsTheEmptyForm() {
    QFETCH(QString, title);
    QFETCH(QString, model);
    // Valid JSON, but an array where the panel expects an object. The fault remains for the whole
    // test; init() clears it before the next one.
    ai.getFault = Response::json(QByteArray("[1,2]"));  // not a document
    AiProviderPanel* p = openPanel(title);
    QVERIFY(p);
    QVERIFY(visibleIn(p->findChild<QWidget*>(QStringLiteral("aiForm")), p));
    QCOMPARE(labelText(p, "aiStatus"), QStringLiteral("Not configured"));
    // The form falls back to its defaults: search still offers its model, Read Aloud an empty
    // field.
    QCOMPARE(field(p, "aiModelField")->text(), model);
    QCOMPARE(labelText(p, "aiMessage"), QStringLiteral("<hidden>"));
  }

  // --- Where a key goes -----------------------------------------------------------

  // A key typed into a panel reaches the server in the body of its save and nowhere
  // else: not in a log line (every category on), not in an address, not in a file.
  void aKeyGoesToTheServerOnly() {
    // Debug output is switched on for every category except Qt's own, so the application's most
    // detailed lines are among those searched.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\nqt.*.debug=false"));
    // Captures from before the first key is typed until the end of the test, so lines written
    // while a page closes are included.
    LogCapture logs;
    const QString secret = QStringLiteral("xai-NEVER-SHOWN-7f3a9");
    // One page of each kind of panel, as their saves send different bodies.
    for (const QString& title : {QStringLiteral("Note Cleanup"), QStringLiteral("Search (semantic)")}) {
      AiProviderPanel* p = openPanel(title);
      QVERIFY(p);
      type(field(p, "aiKeyField"), secret);
      ai.putFault = Response::json(q("{'error':'try later'}"), 500);
      // save() is true for this refused attempt as well, since the attempt has ended. Both the
      // error path and the successful retry then have the key in hand.
      QVERIFY(save(p));
      ai.putFault.reset();
      QVERIFY(save(p));
      QCOMPARE(field(p, "aiKeyField")->text(), QString());
      nav()->popToFirst();
    }
    QLoggingCategory::setFilterRules(QString());
    int bodies = 0;
    for (const Request& r : http.requests()) {
      // The key consists of letters, digits and hyphens, which percent-encoding leaves alone, so a
      // plain search of the raw address finds it.
      QVERIFY2(!r.rawPath.contains(secret.toUtf8()) && !r.rawQuery.contains(secret.toUtf8()), r.rawPath.constData());
      for (auto it = r.headers.cbegin(); it != r.headers.cend(); ++it) QVERIFY(!it.value().contains(secret.toUtf8()));
      // Adds one for each request whose body holds the key.
      bodies += r.body.contains(secret.toUtf8());
    }
    // Two pages with two saves each, one refused and one accepted, make four. Fewer would mean
    // that a key was not sent, more that it went out in another request.
    QCOMPARE(bodies, 4);
    for (const QString& line : logs.lines()) QVERIFY2(!line.contains(secret), qPrintable(line));
    QStringList places{configured.dir.path(), tmp.path()};
    for (auto where : {QStandardPaths::AppDataLocation, QStandardPaths::AppConfigLocation, QStandardPaths::CacheLocation,
                       QStandardPaths::GenericConfigLocation})
      places << QStandardPaths::writableLocation(where);
    for (const QString& place : places) {
      // Hidden files and all subfolders are included, because settings and caches are often kept
      // there.
      QDirIterator files(place, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
      while (files.hasNext()) {
        QFile f(files.next());
        // Each file is read into memory as a whole, so those above 64 MB are passed over, like
        // those that cannot be opened.
        if (f.size() > (64 << 20) || !f.open(QIODevice::ReadOnly)) continue;
        QVERIFY2(!f.readAll().contains(secret.toUtf8()), qPrintable(f.fileName()));
      }
    }
  }

  // --- The read-aloud voice -------------------------------------------------------

  void theVoiceIsTheDevicesAndPlaybackUsesIt() {
    SettingsPage* page = openFeature(QStringLiteral("Read Aloud"));
    QVERIFY(page);
    // openFeature() went through openSection(), which stored the screen. It is needed further down
    // for its client.
    SettingsScreen* screen = _screen;
    QVERIFY(screen);
    auto* voice = page->findChild<QComboBox*>(QStringLiteral("readAloudVoice"));
    QVERIFY(voice);
    QStringList labels;
    for (int i = 0; i < voice->count(); ++i) labels << voice->itemText(i);
    QCOMPARE(labels, (QStringList{"Default", "Ara (warm)", "Eve (upbeat)", "Rex (clear)", "Sal (balanced)", "Leo (strong)"}));
    QCOMPARE(voice->currentText(), QStringLiteral("Default"));
    // The voice row comes before the panel.
    auto* panel = page->findChild<AiProviderPanel*>();
    QVERIFY(panel);
    // Both positions are mapped to the page, since the two widgets can have different parents and
    // their own y values could not be compared.
    QVERIFY(voice->mapTo(page, QPoint()).y() < panel->mapTo(page, QPoint()).y());

    http.routePattern("GET", QStringLiteral("/api/notes/[^/]+/speech"),
                      [](const Request&) { return Response::text(QByteArray(), 200, "audio/mpeg"); });
    auto speechVoices = [&] {
      QStringList out;
      for (const Request& r : http.requests())
        if (r.path.endsWith(QLatin1String("/speech")))
          out << (r.query.hasQueryItem("voice") ? r.query.queryItemValue("voice") : QStringLiteral("<none>"));
      return out;
    };
    // Playback as the note menu starts it: the speech of a note in the device's voice.
    CorvelClient* client = screen->context()->client();
    // QVERIFY returns from the lambda only and not from the test, so each play() is followed by a
    // comparison of the voices in the test itself.
    auto play = [&] {
      QVERIFY(finish(ReadAloud::instance().play(*client, QStringLiteral("01NOTE")), 10000));
    };

    // The user picks a voice with the keyboard: it is stored on the device at once.
    voice->setFocus();
    // Two steps down from "Default" at index 0 lead over "Ara (warm)" to "Eve (upbeat)" at index
    // 2, whose stored value is "eve".
    QTest::keyClick(voice, Qt::Key_Down);
    QTest::keyClick(voice, Qt::Key_Down);
    QCOMPARE(voice->currentText(), QStringLiteral("Eve (upbeat)"));
    QCOMPARE(AppPrefs::readAloudVoice().value(), QStringLiteral("eve"));
    // Looks into the stored preferences themselves, where the line above reads the value the
    // application works with.
    QCOMPARE(configured.prefs.getString(QStringLiteral("readAloudVoice")), std::optional<QString>(QStringLiteral("eve")));
    play();
    QCOMPARE(speechVoices(), QStringList{QStringLiteral("eve")});

    // "Default" stores the empty voice.
    QTest::keyClick(voice, Qt::Key_Home);
    QCOMPARE(voice->currentText(), QStringLiteral("Default"));
    QCOMPARE(AppPrefs::readAloudVoice().value(), QString());
    // The optional holds an empty text and is not itself empty: the choice of "Default" is written
    // down, not removed.
    QCOMPARE(configured.prefs.getString(QStringLiteral("readAloudVoice")), std::optional<QString>(QString()));
    // Playback then asks the server for its own default voice.
    play();
    // The empty voice leaves the parameter out of the request altogether instead of sending it
    // empty.
    QCOMPARE(speechVoices(), (QStringList{QStringLiteral("eve"), QStringLiteral("<none>")}));

    // A change made elsewhere shows in the open page.
    AppPrefs::setReadAloudVoice(QStringLiteral("rex"));
    // Compared without a retry, so the open page has to follow the change before the setter
    // returns.
    QCOMPARE(voice->currentText(), QStringLiteral("Rex (clear)"));
  }
};

// As the class with Q_OBJECT is declared in this source file, the moc output has to be included
// after it.
CORVEL_APP_TEST_MAIN(TestSettingsAi)
#include "tst_settings_ai.moc"
