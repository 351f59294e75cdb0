#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "app/services/corvel_library.h"

class CorvelClient;
class KeyValueStore;
class SecretStore;

// The registry of libraries: entries under "corvel.libraries" (JSON, tokens blank),
// the current id under "corvel.libraryCurrent", and each library's token in the
// credential store, one item per id. There is no copy of the registry in memory:
// every read decodes the stored text again. Tokens are kept in memory once read, so
// that reads stay synchronous; loadTokens() fills them at start-up.
// Tells after each change of the stored registry (its entries or its current id), so
// that lists of it on screen follow changes made anywhere.
class LibraryRegistry : public QObject {
  Q_OBJECT
 public:
  static LibraryRegistry& instance();
  void tell() { emit changed(); }

 signals:
  void changed();
};

class Libraries {
 public:
  Libraries() = delete;

  // The stores the changes use (once per process; tests point them elsewhere). Without
  // this call they are the app's preferences and the Secret Service.
  static void configure(KeyValueStore* store, SecretStore* secrets);
  // How long remove() waits for the token revocation at the removed server.
  static void setRevokeTimeoutMs(int ms);
  // The preference store the registry lives in (the one configure() gave).
  static KeyValueStore& registryStore();

  // Reads every library's token from the credential store. A token found in the clear
  // in the stored registry is moved into the credential store here, and blanked in the
  // registry once the credential store holds it.
  static QFuture<void> loadTokens();

  static QList<CorvelLibrary> all(const KeyValueStore& store);
  static std::optional<QString> currentId(const KeyValueStore& store);
  static std::optional<CorvelLibrary> current(const KeyValueStore& store);

  // Adds or replaces the library of the host and makes it current. The future finishes
  // when its token is stored.
  static QFuture<void> upsert(const QString& host, const QString& token,
                              const std::optional<QString>& label = std::nullopt);
  static void setCurrent(const QString& id);
  // Drops a library after revoking its token at its server (waiting at most the revoke
  // time-out; failures ignored). Gives the new current library, or none.
  static QFuture<std::optional<CorvelLibrary>> remove(const QString& id);
  // Records the connected server as the primary library when the registry is empty.
  static QFuture<void> ensureSeeded(const CorvelClient& client);

  // The label of an id: the account name in front of "." + the cloud domain, else the
  // id itself; "This device" for the empty id.
  static QString labelFor(const QString& id, const QString& cloudDomain);
  static QString labelFor(const QString& id);

  // The credential-store item of a library's token.
  static QString secretKey(const QString& id);
};
