#include <QVBoxLayout>
#include <QWidget>

#include "app/screens/corvel_app.h"
#include "app/services/app_group.h"
#include "platform/key_value_store.h"
#include "platform/keychain_secret_store.h"
#include "platform/messenger.h"

// The runner resolves this entry after the four channels exist and calls it from the
// event loop.
extern "C" Q_DECL_EXPORT void corvel_app_start(Messenger* messenger, QWidget* host) {
  AppGroup::setMessenger(messenger);

  auto* layout = host->layout() ? host->layout() : new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* root = new CorvelApp(messenger, host);
  layout->addWidget(root);

  AppGroup::containerPath([](std::optional<QString>) {});
  const QString baseUrl = KeyValueStore::instance().getString(QStringLiteral("corvel.baseUrl")).value_or(QString());
  auto* secrets = new KeychainSecretStore(QStringLiteral("corvel"), root);
  secrets->read(QStringLiteral("corvel.token"), [baseUrl](std::optional<QString> token, QString) {
    AppGroup::writeConfig(baseUrl, token.value_or(QString()));
  });
}
