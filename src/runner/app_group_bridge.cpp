/*
 * Answers method calls that ask for the shared container's path or store a base URL and a token
 * there. Calls enter through the handler set by install() and are sorted by handle(). A write
 * checks its arguments, makes the container, saves the base URL in an INI file and hands over the
 * token last. That last reply comes from the secret store's callback, so it may arrive after
 * handle() has returned.
 */
#include "runner/app_group_bridge.h"

#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include "platform/secret_store.h"

namespace {
constexpr auto kOwnerOnlyDir = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr auto kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}  // namespace

AppGroupBridge::AppGroupBridge(SecretStore* secrets, QString containerDir, QObject* parent)
    : QObject(parent),
      _secrets(secrets),
      _containerDir(containerDir.isEmpty() ? defaultContainerDir() : std::move(containerDir)) {}

QString AppGroupBridge::defaultContainerDir() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QLatin1Char('/') + QLatin1String(kGroupId);
}

QString AppGroupBridge::configFilePath() const {
  return _containerDir + QStringLiteral("/group.conf");
}

QString AppGroupBridge::ensureContainer() const {
  QDir dir(_containerDir);
  if (!dir.exists() && !QDir().mkpath(_containerDir)) return {};
  // Applied to a directory that already existed too, so a wider mode is narrowed again on the next
  // call.
  QFile::setPermissions(_containerDir, kOwnerOnlyDir);
  return QDir(_containerDir).absolutePath();
}

void AppGroupBridge::install(MethodChannel& channel) {
  // The handler may be called after the bridge is destroyed; the guarded pointer is null by then,
  // and the call gets a reply instead of reaching a dead object.
  QPointer<AppGroupBridge> self(this);
  channel.setMethodCallHandler([self](const MethodCall& call, MethodChannel::ResultCallback respond) {
    if (!self) {
      respond(MethodResult::notImplemented());
      return;
    }
    self->handle(call, respond);
  });
}

void AppGroupBridge::handle(const MethodCall& call, const MethodChannel::ResultCallback& respond) {
  if (call.method == QLatin1String("containerPath")) {
    const QString path = ensureContainer();
    respond(path.isEmpty() ? MethodResult::noValue() : MethodResult::value(path));
  } else if (call.method == QLatin1String("writeConfig")) {
    writeConfig(call.args, respond);
  } else {
    respond(MethodResult::notImplemented());
  }
}

void AppGroupBridge::writeConfig(const QCborValue& args,
                                 const MethodChannel::ResultCallback& respond) {
  if (!args.isMap()) {
    respond(MethodResult::value(false));
    return;
  }
  const QCborMap map = args.toMap();
  // One key that is not a string refuses the whole map before anything is written.
  for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
    if (!it.key().isString()) {
      respond(MethodResult::value(false));
      return;
    }
  }
  const QCborValue tokenValue = map.value(QStringLiteral("token"));
  const QCborValue baseValue = map.value(QStringLiteral("baseUrl"));
  // A missing or non-string value counts as empty, so a map with only a token replaces a stored
  // base URL with an empty string.
  const QString token = tokenValue.isString() ? tokenValue.toString() : QString();
  const QString baseUrl = baseValue.isString() ? baseValue.toString() : QString();

  if (ensureContainer().isEmpty() || !_secrets) {
    respond(MethodResult::value(false));
    return;
  }
  bool mirroredBefore = false;
  {
    QSettings group(configFilePath(), QSettings::IniFormat);
    // Must be read before setValue() below replaces the old value.
    mirroredBefore = !group.value(QStringLiteral("corvel.baseUrl")).toString().isEmpty();
    group.setValue(QStringLiteral("corvel.baseUrl"), baseUrl);
    // Forces the write now, so that status() tells whether it worked.
    group.sync();
    if (group.status() != QSettings::NoError) {
      respond(MethodResult::value(false));
      return;
    }
  }
  QFile::setPermissions(configFilePath(), kOwnerOnlyFile);
  // Nothing was ever shared and there is nothing to share: the Secret Service is left
  // alone (asking it may pop up a prompt to unlock the keyring).
  if (token.isEmpty() && baseUrl.isEmpty() && !mirroredBefore) {
    respond(MethodResult::value(true));
    return;
  }
  // Clearing comes through here as well: with both values empty but a base URL stored earlier,
  // mirroredBefore is true and the empty token still goes to the store. The callback holds only
  // respond, so it does not need the bridge to be alive.
  _secrets->write(QStringLiteral("corvel.token"), token,
                  [respond](bool ok, bool) { respond(MethodResult::value(ok)); });
}
