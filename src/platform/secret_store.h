#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "platform/platform_export.h"

// The secure credential store for bearer tokens. Every operation is asynchronous and
// calls back on the GUI thread.
class CORVEL_PLATFORM_EXPORT SecretStore : public QObject {
  Q_OBJECT
 public:
  // `value` is empty when nothing is stored; `error` is set only for a failure other
  // than "not found".
  using ReadDone = std::function<void(std::optional<QString> value, QString error)>;
  // `persisted` is false when the secret is only kept in memory for this run.
  using WriteDone = std::function<void(bool ok, bool persisted)>;
  using RemoveDone = std::function<void(bool ok)>;

  using QObject::QObject;

  virtual void read(const QString& key, ReadDone done) = 0;
  virtual void write(const QString& key, const QString& value, WriteDone done = {}) = 0;
  virtual void remove(const QString& key, RemoveDone done = {}) = 0;

 signals:
  // Emitted once per store, the first time a secret could only be kept in memory.
  void notRemembered();
};
