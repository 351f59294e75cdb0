/*
 * Keeps the token in memory and answers load() and save() through futures that the credential
 * store's callbacks finish. load() falls back to the preferences when the store yields nothing,
 * then moves that token over. save() sets the memory copy before the write, so value() is current
 * while the write is pending and also after it failed.
 */
#include "app/api/token_holder.h"

#include <QPromise>
#include <memory>
#include <stdexcept>

#include "platform/key_value_store.h"
#include "platform/secret_store.h"

QString TokenHolder::key() { return QStringLiteral("corvel.token"); }

TokenHolder::TokenHolder(SecretStore* secrets, KeyValueStore* prefs, QObject* parent)
    : QObject(parent), _secrets(secrets), _prefs(prefs) {}

QFuture<void> TokenHolder::load() {
  // QPromise can be moved but not copied, so a shared pointer lets a copyable callback hold it
  // until the store answers.
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  if (!_secrets) {
    _loaded = true;
    promise->finish();
    return future;
  }
  QPointer<TokenHolder> self(this);
  _secrets->read(key(), [self, promise](std::optional<QString> value, QString) {
    if (self) {
      // A failed read leaves the token empty: the user is asked to sign in again rather
      // than blocked.
      if (value && !value->isEmpty()) {
        self->_value = *value;
      } else if (self->_prefs) {
        const QString legacy = self->_prefs->getString(key()).value_or(QString());
        if (!legacy.isEmpty()) {
          self->_value = legacy;
          self->moveLegacyToken(legacy);
        }
      }
      self->_loaded = true;
    }
    // Outside the test for self: whoever waits on the future must be released even when the holder
    // is gone.
    promise->finish();
  });
  return future;
}

void TokenHolder::moveLegacyToken(const QString& token) {
  QPointer<TokenHolder> self(this);
  _secrets->write(key(), token, [self, token](bool ok, bool persisted) {
    // Only a token that the credential store keeps for good may leave the preferences;
    // otherwise the next start would find none.
    if (!self || !ok || !persisted || !self->_prefs) return;
    // The preferences may hold another token by now; just the one that was moved is removed.
    if (self->_prefs->getString(key()).value_or(QString()) == token) {
      self->_prefs->remove(key());
      self->_prefs->sync();
    }
  });
}

QFuture<void> TokenHolder::save(const QString& token) {
  _value = token;
  _loaded = true;
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  if (!_secrets) {
    promise->setException(std::make_exception_ptr(std::runtime_error("No credential store.")));
    promise->finish();
    return future;
  }
  QPointer<TokenHolder> self(this);
  _secrets->write(key(), token, [self, promise](bool ok, bool) {
    // An older token left here would be picked up by load() whenever the credential store has
    // none.
    if (self && self->_prefs && self->_prefs->contains(key())) {
      self->_prefs->remove(key());
      self->_prefs->sync();
    }
    if (!ok)
      promise->setException(std::make_exception_ptr(std::runtime_error("The token could not be stored.")));
    promise->finish();
  });
  return future;
}
