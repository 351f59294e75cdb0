/*
 * Wraps one QSettings INI file so that each value is stored as text and parsed again on reading.
 * The constructor settles the file's permissions before QSettings opens it; after that each access
 * passes its key through iniKey(), so reads and writes agree on the stored name. A getter returns
 * none both for a missing key and for text that does not parse, and contains() tells the two
 * apart.
 */
#include "platform/key_value_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

namespace {
// QSettings' INI format would turn "/" in a key into a group; percent-free keys are
// ours, so only the separator needs care.
QString iniKey(const QString& key) {
  QString k = key;
  // "a/b" is handed to QSettings as "a%2Fb".
  k.replace(QLatin1Char('/'), QStringLiteral("%2F"));
  return k;
}
}  // namespace

KeyValueStore& KeyValueStore::instance() {
  // Built on the first call, which fixes the path: the application's name must be set before then.
  static KeyValueStore store(defaultPath());
  return store;
}

QString KeyValueStore::defaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
         QStringLiteral("/corvel.conf");
}

KeyValueStore::KeyValueStore(const QString& filePath) {
  // The preferences name the user's servers: readable by the user alone, whatever the
  // umask. The settings writer keeps the mode of the file it replaces.
  const QString dir = QFileInfo(filePath).absolutePath();
  QDir().mkpath(dir);
  QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  if (!QFileInfo::exists(filePath)) {
    // NewOnly makes the open fail when another process has created the file in the meantime, so
    // its content is not truncated.
    QFile file(filePath);
    (void)file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly);
  }
  QFile::setPermissions(filePath, ownerOnly);
  _settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

KeyValueStore::~KeyValueStore() = default;

QString KeyValueStore::filePath() const { return _settings->fileName(); }

bool KeyValueStore::contains(const QString& key) const { return _settings->contains(iniKey(key)); }

std::optional<bool> KeyValueStore::getBool(const QString& key) const {
  const QVariant v = _settings->value(iniKey(key));
  if (!v.isValid()) return std::nullopt;
  // " TRUE " reads as true, while "1" and "yes" read as none.
  const QString s = v.toString().trimmed().toLower();
  if (s == QLatin1String("true")) return true;
  if (s == QLatin1String("false")) return false;
  return std::nullopt;
}

std::optional<qint64> KeyValueStore::getInt(const QString& key) const {
  const QVariant v = _settings->value(iniKey(key));
  if (!v.isValid()) return std::nullopt;
  bool ok = false;
  // Text such as "12.5", an empty text or a number beyond 64 bits clears ok and reads as none.
  const qint64 n = v.toString().trimmed().toLongLong(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<QString> KeyValueStore::getString(const QString& key) const {
  const QVariant v = _settings->value(iniKey(key));
  // QSettings turns an unquoted value with commas into a list, as in a line edited by hand; that
  // is not a text.
  if (!v.isValid() || v.typeId() == QMetaType::QStringList) return std::nullopt;
  return v.toString();
}

std::optional<QStringList> KeyValueStore::getStringList(const QString& key) const {
  // Lists are kept as a JSON array of texts: INI's own list form cannot tell an empty
  // list from an empty text.
  const QVariant v = _settings->value(iniKey(key));
  if (!v.isValid()) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(v.toString().toUtf8());
  if (!doc.isArray()) return std::nullopt;
  QStringList out;
  for (const QJsonValue& item : doc.array()) {
    // One item of another type voids the whole list: ["a",1] reads as none, [] as an empty list.
    if (!item.isString()) return std::nullopt;
    out << item.toString();
  }
  return out;
}

void KeyValueStore::setBool(const QString& key, bool value) {
  _settings->setValue(iniKey(key), value ? QStringLiteral("true") : QStringLiteral("false"));
}

void KeyValueStore::setInt(const QString& key, qint64 value) {
  _settings->setValue(iniKey(key), QString::number(value));
}

void KeyValueStore::setString(const QString& key, const QString& value) {
  _settings->setValue(iniKey(key), value);
}

void KeyValueStore::setStringList(const QString& key, const QStringList& value) {
  _settings->setValue(
      iniKey(key),
      QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact)));
}

void KeyValueStore::remove(const QString& key) { _settings->remove(iniKey(key)); }

bool KeyValueStore::sync() {
  _settings->sync();
  // sync() itself returns nothing, so a failed write shows only in the status.
  return _settings->status() == QSettings::NoError;
}
