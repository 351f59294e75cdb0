#pragma once

#include <QCborValue>
#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/method_channel.h"

class SecretStore;

// The runner's side of "corvel/appgroup": reports the shared container and stores the
// connection for companion programs. The base URL goes to the group's 0600 preferences
// file; the token goes to the Secret Service only, never to a file.
class AppGroupBridge : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kGroupId = "group.com.worlanic.corvel";

  // `containerDir` empty: the standard location of the group's container.
  AppGroupBridge(SecretStore* secrets, QString containerDir = {}, QObject* parent = nullptr);

  static QString defaultContainerDir();
  QString containerDir() const { return _containerDir; }
  QString configFilePath() const;

  void install(MethodChannel& channel);
  void handle(const MethodCall& call, const MethodChannel::ResultCallback& respond);

  // Creates the container (mode 0700) when missing; empty when it cannot be made.
  QString ensureContainer() const;

 private:
  void writeConfig(const QCborValue& args, const MethodChannel::ResultCallback& respond);

  QPointer<SecretStore> _secrets;
  QString _containerDir;
};
