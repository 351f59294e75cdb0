#pragma once

#include <QStringList>

#include "platform/memory_secret_store.h"

// Keeps secrets in memory and records each call ("read corvel.token", "write …",
// "remove …"), to show what asked the credential store and when.
class RecordingSecretStore : public MemorySecretStore {
 public:
  using MemorySecretStore::MemorySecretStore;

  QStringList calls;

  void read(const QString& key, ReadDone done) override {
    calls << QStringLiteral("read ") + key;
    MemorySecretStore::read(key, std::move(done));
  }
  void write(const QString& key, const QString& value, WriteDone done = {}) override {
    calls << QStringLiteral("write ") + key;
    MemorySecretStore::write(key, value, std::move(done));
  }
  void remove(const QString& key, RemoveDone done = {}) override {
    calls << QStringLiteral("remove ") + key;
    MemorySecretStore::remove(key, std::move(done));
  }
};
