#pragma once

#include <QCoreApplication>
#include <QTemporaryDir>

// Points the preference file of the app (KeyValueStore::instance(), read once per process)
// at a folder of this process alone. Test mode would share ~/.qttest with every other test
// process on the machine; make this before the first preference is read.
class PrivateConfigDir {
 public:
  PrivateConfigDir() {
    QCoreApplication::setApplicationName(QStringLiteral("corvel"));
    qputenv("XDG_CONFIG_HOME", _dir.path().toUtf8());
  }

 private:
  QTemporaryDir _dir;
};
