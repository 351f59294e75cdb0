/*
 * Keeps secrets in a hash that changes at once, while the callbacks are queued on the store and so
 * run after the call has returned.
 */
#include "platform/memory_secret_store.h"

#include <QMetaObject>

void MemorySecretStore::read(const QString& key, ReadDone done) {
  const auto it = _values.constFind(key);
  // The value is copied now, so a write or remove made before the callback runs does not change
  // this answer.
  const std::optional<QString> value =
      it == _values.constEnd() ? std::nullopt : std::optional<QString>(*it);
  QMetaObject::invokeMethod(
      this, [done, value]() { if (done) done(value, QString()); }, Qt::QueuedConnection);
}

void MemorySecretStore::write(const QString& key, const QString& value, WriteDone done) {
  _values.insert(key, value);
  QMetaObject::invokeMethod(
      this, [done]() { if (done) done(true, true); }, Qt::QueuedConnection);
}

void MemorySecretStore::remove(const QString& key, RemoveDone done) {
  _values.remove(key);
  QMetaObject::invokeMethod(
      this, [done]() { if (done) done(true); }, Qt::QueuedConnection);
}
