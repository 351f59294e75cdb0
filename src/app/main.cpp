#include <QWidget>

#include "app/screens/shell/app_startup.h"
#include "platform/key_value_store.h"
#include "platform/keychain_secret_store.h"
#include "platform/messenger.h"

// The runner resolves this entry after the four channels exist and calls it from the
// event loop. The host stays empty until the root view stands in it.
extern "C" Q_DECL_EXPORT void corvel_app_start(Messenger* messenger, QWidget* host) {
  AppStartup::Environment env;
  env.messenger = messenger;
  env.host = host;
  env.prefs = &KeyValueStore::instance();
  // The device's token lives in the Secret Service for as long as the process runs.
  env.secrets = new KeychainSecretStore(QStringLiteral("corvel"), host);
  AppStartup::run(env);
}
