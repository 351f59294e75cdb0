#pragma once

#include <QHash>

#include "platform/secret_store.h"

// Keeps secrets in memory only. Tests use it in place of the Secret Service.
class CORVEL_PLATFORM_EXPORT MemorySecretStore : public SecretStore {
  Q_OBJECT
 public:
  using SecretStore::SecretStore;

  void read(const QString& key, ReadDone done) override;
  void write(const QString& key, const QString& value, WriteDone done = {}) override;
  void remove(const QString& key, RemoveDone done = {}) override;

  const QHash<QString, QString>& values() const { return _values; }

 private:
  QHash<QString, QString> _values;
};
