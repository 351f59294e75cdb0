#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/platform_export.h"

// The preference store: an INI file read back with types. INI keeps every value as
// text, so each typed read parses and answers nothing for a value of another shape.
class CORVEL_PLATFORM_EXPORT KeyValueStore {
 public:
  // The app's own preferences file, "<config>/corvel/corvel.conf".
  static KeyValueStore& instance();
  static QString defaultPath();

  explicit KeyValueStore(const QString& filePath);
  ~KeyValueStore();

  QString filePath() const;

  std::optional<bool> getBool(const QString& key) const;
  std::optional<qint64> getInt(const QString& key) const;
  std::optional<QString> getString(const QString& key) const;
  std::optional<QStringList> getStringList(const QString& key) const;
  bool contains(const QString& key) const;

  void setBool(const QString& key, bool value);
  void setInt(const QString& key, qint64 value);
  void setString(const QString& key, const QString& value);
  void setStringList(const QString& key, const QStringList& value);
  void remove(const QString& key);
  // Writes pending changes to disk; false when the file cannot be written.
  bool sync();

 private:
  std::unique_ptr<QSettings> _settings;
};
