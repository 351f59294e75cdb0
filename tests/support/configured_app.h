#pragma once

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/api/corvel_client.h"
#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"
#include "support/app_harness.h"
#include "support/test_wait.h"

// The app on preferences of its own, started to the editor, with a server configured
// when a base URL is given.
struct ConfiguredApp {
  QTemporaryDir dir;
  KeyValueStore prefs{dir.filePath(QStringLiteral("corvel.conf"))};
  MemorySecretStore secrets;
  std::unique_ptr<AppHarness> app;

  bool startApp(const QString& baseUrl) {
    if (!baseUrl.isEmpty()) {
      CorvelClient client(&prefs, &secrets);
      QFuture<void> saved = client.saveConfig(baseUrl, QStringLiteral("device-token"));
      if (!TestWait::until([&] { return saved.isFinished(); }, 10000)) return false;
    }
    AppHarness::Options options;
    options.prefs = &prefs;
    options.secrets = &secrets;
    app = std::make_unique<AppHarness>(options);
    return app->startToEditor();
  }
};
