#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "app/data/local_store.h"
#include "app/screens/shell/app_startup.h"
#include "app/screens/shell/corvel_app.h"
#include "app/screens/shell/home.h"
#include "app/services/libraries.h"
#include "app/state/pinned_tags_store.h"
#include "app/state/workspace_controller.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/root_navigator.h"
#include "platform/key_value_store.h"
#include "platform/keychain_secret_store.h"
#include "platform/memory_secret_store.h"
#include "platform/method_channel.h"
#include "runner/corvel_links.h"
#include "runner/main_window.h"
#include "runner/runner_session.h"
#include "support/api_test_env.h"
#include "support/app_harness.h"
#include "support/feed_server.h"
#include "support/recording_messenger.h"
#include "support/test_wait.h"

// The whole application in one test process: the runner's window and channels with App
// started in them, against test servers.

// A server with a change feed, a live stream and the pinned tags.
struct Server {
  TestHttpServer http;
  FeedServer feed{&http};
  int streamStatus = 200;
  QStringList canopy{QStringLiteral("work")};

  Server() {
    http.listen();
    http.route("GET", QStringLiteral("/sync/stream"), [this](const TestHttpServer::Request&) {
      if (streamStatus != 200) return TestHttpServer::Response::json(QByteArray("{}"), streamStatus);
      return eventStream();
    });
    http.route("GET", QStringLiteral("/api/canopy"), [this](const TestHttpServer::Request&) {
      return TestHttpServer::Response::json(QJsonObject{{"tags", QJsonArray::fromStringList(canopy)}});
    });
  }
  int hits(const QString& path) const { return int(http.requestsTo(path).size()); }
};

// What the Secret Service holds for a key of a service, read through a store of its own.
inline std::optional<QString> keyringValue(const QString& service, const QString& key) {
  KeychainSecretStore fresh(service);
  std::optional<QString> value;
  bool done = false;
  fresh.read(key, [&](std::optional<QString> v, QString) {
    value = v;
    done = true;
  });
  if (!TestWait::until([&] { return done; }, 10000)) return QStringLiteral("<no answer>");
  return value;
}

// Fills the sign-up form (address, referral code, email) as a user does and sends it,
// once the send button is enabled; false when it never was.
inline bool sendSignup(QWidget* signup) {
  for (const auto& [name, text] : {std::pair{"signupAddress", "kel"}, std::pair{"signupCode", "CORVL-1"},
                                   std::pair{"signupEmail", "a@b.c"}})
    signup->findChild<QLineEdit*>(QLatin1String(name))->setText(QString::fromLatin1(text));
  auto* send = signup->findChild<QPushButton*>(QStringLiteral("signupSend"));
  if (!TestWait::until([&] { return send->isEnabled(); }, 5000)) return false;
  send->click();
  return true;
}

// The runner's window and channels with App started in it, on throwaway preferences.
struct AppEnv {
  QTemporaryDir dir;
  KeyValueStore prefs{dir.filePath(QStringLiteral("corvel.conf"))};
  SecretStore* secrets;
  RecordingMessenger appSide;
  MemorySecretStore memoryGroupSecrets;
  SecretStore* groupSecrets;
  QStringList steps;
  std::unique_ptr<AppHarness> harness;
  Messenger& runnerSide;
  MainWindow* window;
  QPointer<CorvelApp> app;

  // The group's token goes to `group` when given, else to memory.
  explicit AppEnv(SecretStore* keychain, SecretStore* group = nullptr)
      : secrets(keychain),
        groupSecrets(group ? group : &memoryGroupSecrets),
        harness(std::make_unique<AppHarness>(AppHarness::Options{
            .prefs = &prefs,
            .secrets = secrets,
            .groupSecrets = groupSecrets,
            .appSide = &appSide,
            .trace = [this](const QString& step) { steps << step; }})),
        runnerSide(*harness->session().runnerSide()),
        window(harness->window()) {}
  ~AppEnv() {
    harness.reset();
    Libraries::configure(&KeyValueStore::instance(), secrets);
  }
  // Connection settings as an earlier run saved them.
  void configure(const QString& baseUrl, const QString& token) {
    CorvelClient client(&prefs, secrets);
    QVERIFY(finish(client.saveConfig(baseUrl, token), 10000));
  }
  void start() {
    QVERIFY(harness->start(10000));
    app = harness->app();
    QVERIFY(app);
  }
  Home* home() const { return app ? app->home() : nullptr; }
  WorkspaceController& ws() const { return *home()->workspace(); }
  RootNavigator* nav() const { return app->navigator(); }
  // The menu bar's item that sends `method`.
  void menu(const QString& method) {
    MethodChannel(&runnerSide, QStringLiteral("corvel/menu")).invokeMethod(method);
    TestWait::run(20);
  }
  void deliver(const QString& link) { window->links()->deliver(link); }
  ModalLayer* dialog() const { return ModalLayer::topmost(window); }
  bool answer(bool confirm) {
    ModalLayer* layer = nullptr;
    if (!TestWait::until([&] { return (layer = dialog()) && layer->isSettled(); }, 5000)) return false;
    if (confirm) QTest::keyClick(layer, Qt::Key_Return);
    else layer->content()->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    return true;
  }
};

