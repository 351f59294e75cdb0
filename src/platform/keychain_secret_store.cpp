/*
 * Runs each keychain access as a job that reports through a callback, and keeps two records beside
 * the keychain: secrets it could not store, and keys removed in this run. read() asks those
 * records first, so a write or remove that the keychain refused still shows in its answers. Jobs
 * delete themselves once they have finished.
 */
#include "platform/keychain_secret_store.h"

#include <qt6keychain/keychain.h>

#include <QPointer>

KeychainSecretStore::KeychainSecretStore(QString service, QObject* parent)
    : SecretStore(parent), _service(std::move(service)) {}

void KeychainSecretStore::read(const QString& key, ReadDone done) {
  if (_sessionOnly.contains(key) || _removedThisRun.contains(key)) {
    const std::optional<QString> value = _sessionOnly.contains(key)
                                             ? std::optional<QString>(_sessionOnly.value(key))
                                             : std::nullopt;
    // Queued, so that the callback does not run inside read().
    QMetaObject::invokeMethod(
        this, [done, value]() { if (done) done(value, QString()); }, Qt::QueuedConnection);
    return;
  }
  auto* job = new QKeychain::ReadPasswordJob(_service, this);
  job->setInsecureFallback(false);
  job->setAutoDelete(true);
  job->setKey(key);
  connect(job, &QKeychain::Job::finished, this, [done](QKeychain::Job* j) {
    auto* rj = static_cast<QKeychain::ReadPasswordJob*>(j);
    if (!done) return;
    if (rj->error() == QKeychain::NoError) {
      done(rj->textData(), QString());
    } else if (rj->error() == QKeychain::EntryNotFound) {
      done(std::nullopt, QString());
    } else {
      // The job's text may name the key but never the secret.
      done(std::nullopt, rj->errorString());
    }
  });
  job->start();
}

void KeychainSecretStore::write(const QString& key, const QString& value, WriteDone done) {
  auto* job = new QKeychain::WritePasswordJob(_service, this);
  job->setInsecureFallback(false);
  job->setAutoDelete(true);
  job->setKey(key);
  job->setTextData(value);
  QPointer<KeychainSecretStore> self(this);
  connect(job, &QKeychain::Job::finished, this, [self, key, value, done](QKeychain::Job* j) {
    if (!self) return;
    // A finished write ends the removed state even when it failed, since the value is then in
    // _sessionOnly.
    self->_removedThisRun.remove(key);
    if (j->error() == QKeychain::NoError) {
      // An older copy in memory would otherwise hide the new value from read().
      self->_sessionOnly.remove(key);
      if (done) done(true, true);
      return;
    }
    self->_sessionOnly.insert(key, value);
    if (!self->_warned) {
      self->_warned = true;
      emit self->notRemembered();
    }
    // The first flag is still true, since read() will return the value; the second says the
    // keychain did not take it.
    if (done) done(true, false);
  });
  job->start();
}

void KeychainSecretStore::remove(const QString& key, RemoveDone done) {
  // Both records change before the job runs, so a read() right after this finds nothing, even if
  // the keychain fails to delete the entry.
  _sessionOnly.remove(key);
  _removedThisRun.insert(key);
  auto* job = new QKeychain::DeletePasswordJob(_service, this);
  job->setInsecureFallback(false);
  job->setAutoDelete(true);
  job->setKey(key);
  connect(job, &QKeychain::Job::finished, this, [done](QKeychain::Job* j) {
    if (done)
      done(j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound ||
           j->error() == QKeychain::NoBackendAvailable || j->error() == QKeychain::OtherError);
  });
  job->start();
}
