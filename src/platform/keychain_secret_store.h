#pragma once

#include <QHash>
#include <QSet>

#include "platform/secret_store.h"

// Secrets in the Secret Service through qtkeychain, with the insecure fallback off.
// Without a Secret Service a write fails fast; the secret is then kept in memory for
// this run (never written in the clear) and `notRemembered` fires once.
class CORVEL_PLATFORM_EXPORT KeychainSecretStore : public SecretStore {
  Q_OBJECT
 public:
  explicit KeychainSecretStore(QString service, QObject* parent = nullptr);

  const QString& service() const { return _service; }

  void read(const QString& key, ReadDone done) override;
  void write(const QString& key, const QString& value, WriteDone done = {}) override;
  void remove(const QString& key, RemoveDone done = {}) override;

 private:
  QString _service;
  QHash<QString, QString> _sessionOnly;
  QSet<QString> _removedThisRun;
  bool _warned = false;
};
