#pragma once

#include <QCoreApplication>
#include <QTemporaryDir>

#include "app/data/local_store.h"

// Points the documents directory (where the library databases live) at a fresh temporary
// folder for the fixture's lifetime, and closes the open store, whatever its file, when it goes.
class TemporaryLibraryDir {
 public:
  TemporaryLibraryDir() {
    QCoreApplication::setApplicationName(QStringLiteral("corvel"));
    qputenv("XDG_DATA_HOME", _dir.path().toUtf8());
  }
  ~TemporaryLibraryDir() {
    // Opening another file closes the open store; deleting that one closes it in turn.
    const QString last = QStringLiteral("closing.db");
    LocalStore::open(last);
    LocalStore::deleteDatabaseFile(last);
  }
  QString filePath(const QString& name) const { return LocalStore::documentsDirectory() + u'/' + name; }

 private:
  QTemporaryDir _dir;
};
