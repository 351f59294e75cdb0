// test-options: WEBENGINE TIMEOUT 300 LIBS corvel_runner corvel_app_harness
#include <QAbstractItemModel>
#include <QListView>
#include <QtTest>

#include "app/screens/settings/connect_agent_screen.h"
#include "app/screens/settings/settings_token_list.h"
#include "settings_env.h"
#include "support/test_wait.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

// Texts a server sends are shown as they are: a token label, an address, a version or an
// error message that reads as markup brings no heading, colour or link into the settings.
namespace {

const QString kMarkup = QStringLiteral(R"(<h1 style="color:red">INJECTED</h1><a href=x>link</a>)");

// An answer of every shape the settings read, each text the markup.
QJsonObject everything() {
  const QJsonObject item{{"id", kMarkup},       {"name", kMarkup},  {"slug", kMarkup},   {"title", kMarkup},
                         {"description", kMarkup}, {"label", kMarkup}, {"url", kMarkup},   {"domain", kMarkup},
                         {"status", kMarkup},   {"client_name", kMarkup}, {"code", kMarkup}, {"expires_at", kMarkup}};
  QJsonObject o = item;
  for (const char* key : {"error", "message", "address", "account", "host", "version", "model", "provider",
                          "base_url", "endpoint", "bucket", "region", "path", "tagline", "bio", "vhost", "display_name"})
    o.insert(QLatin1String(key), kMarkup);
  for (const char* key : {"items", "domains", "packs", "models", "results"}) o.insert(QLatin1String(key), QJsonArray{item});
  return o;
}

}  // namespace

class TestSettingsServerTexts : public QObject {
  Q_OBJECT
  MemorySecretStore _secrets;

  // The labels now in the window that show the markup, and those of them that render it.
  static void scan(QWidget* root, int* shown, QStringList* rendered) {
    for (QLabel* l : root->findChildren<QLabel*>()) {
      if (!l->text().contains(QLatin1String("INJECTED"))) continue;
      ++*shown;
      if (l->textFormat() != Qt::PlainText && l->text().contains(QLatin1String("<h1")))
        *rendered << l->objectName() + QStringLiteral(": ") + l->text();
    }
  }

 private slots:
  void serverTextsArePlain_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("answers") << 200;
    QTest::newRow("errors") << 500;
  }
  void serverTextsArePlain() {
    QFETCH(int, status);
    SettingsServer server;
    server.version = QJsonObject{{"version", kMarkup}, {"managed", true}, {"account", kMarkup}};
    server.tokens = QJsonArray{
        QJsonObject{{"id", 1}, {"label", kMarkup}, {"scope", kMarkup}, {"kind", "device"}},
        QJsonObject{{"id", 2}, {"label", kMarkup}, {"scope", "read"}, {"kind", "agent"}, {"last_used_at", kMarkup}}};
    const QJsonObject all = everything();
    for (const char* method : {"GET", "POST", "PUT"}) {
      server.http.routePrefix(method, QStringLiteral("/api/"), [all, status](const Request&) { return Response::json(all, status); });
      server.http.routePrefix(method, QStringLiteral("/oauth/"), [all, status](const Request&) {
        return Response::json(QJsonArray{all}, status);
      });
    }
    AppEnv env(&_secrets);
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.configure(server.http.baseUrl(), QStringLiteral("device-token"));
    env.start();
    env.window->resize(1100, 800);
    SettingsScreen* settings = SettingsUi::open(env);
    QVERIFY(settings);

    int shown = 0;
    QStringList rendered;
    for (const char* id : {"general", "hosting", "site", "data", "packs", "devices", "agents", "search"}) {
      QVERIFY2(SettingsUi::openSection(settings, QLatin1String(id)), id);
      TestWait::run(500);  // the section's loads answer
      scan(env.window, &shown, &rendered);
    }
    // The token rows hold the label as it is; their delegate paints text, never markup.
    QVERIFY(SettingsUi::openSection(settings, QStringLiteral("devices")));
    auto* rows = settings->sectionBody(QStringLiteral("devices"))->findChild<QListView*>(QStringLiteral("tokenRows"));
    QVERIFY(rows);
    if (status == 200) {
      QTRY_COMPARE(rows->model()->rowCount(), 1);
      QCOMPARE(rows->model()->index(0, 0).data().toString(), kMarkup);
      // The question before revoking names it as it is.
      const QRect r = rows->visualRect(rows->model()->index(0, 0));
      QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 8 - 18, r.top() + (r.height() - 8) / 2));
      QVERIFY(SettingsUi::dialog(env));
      scan(env.window, &shown, &rendered);
      QVERIFY(SettingsUi::answer(env, false));
    }
    // The agent connection page: links and agents waiting for approval.
    QVERIFY(SettingsUi::openSection(settings, QStringLiteral("agents")));
    QVERIFY(SettingsUi::click(settings->sectionBody(QStringLiteral("agents")), QStringLiteral("connectAgentButton")));
    QTRY_VERIFY(qobject_cast<ConnectAgentScreen*>(env.nav()->top()));
    TestWait::run(500);
    scan(env.window, &shown, &rendered);

    QVERIFY2(shown > 0, "no text of the server was shown");
    QVERIFY2(rendered.isEmpty(), qPrintable(rendered.join(QStringLiteral("\n"))));
  }
};

CORVEL_APP_TEST_MAIN(TestSettingsServerTexts)
#include "tst_settings_server_texts.moc"
