#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "support/file_mode.h"

// Another local user's link, placed in the shared temporary folder at a name the app is
// known to write, pointing to a file of this user's. The app must neither write through
// it nor make the file readable to others.
class PlantedLink {
 public:
  explicit PlantedLink(const QString& fileName) : _link(QDir(QDir::tempPath()).filePath(fileName)) {
    QFile own(victim());
    if (own.open(QIODevice::WriteOnly)) own.write(kContent);
    own.close();
    own.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(_link);
    _planted = QFile::link(victim(), _link);
  }
  ~PlantedLink() { QFile::remove(_link); }

  bool planted() const { return _planted; }
  QString victim() const { return _home.filePath(QStringLiteral("profile")); }
  // The file as it was, still the user's alone.
  bool victimUntouched() const {
    QFile own(victim());
    return own.open(QIODevice::ReadOnly) && own.readAll() == kContent && fileMode(victim()) == 0600;
  }

 private:
  static constexpr const char* kContent = "the user's own file";
  QTemporaryDir _home;
  QString _link;
  bool _planted = false;
};
