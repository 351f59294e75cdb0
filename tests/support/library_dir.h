#pragma once

#include <QCoreApplication>
#include <QTemporaryDir>

#include "app/data/local_store.h"

// Points the documents directory (where the library databases live) at a fresh temporary
// folder for the fixture's lifetime, and closes the open store when it goes.
class TemporaryLibraryDir {
 public:
  TemporaryLibraryDir() {
    QCoreApplication::setApplicationName(QStringLiteral("corvel"));
    qputenv("XDG_DATA_HOME", _dir.path().toUtf8());
  }
  ~TemporaryLibraryDir() {
    for (const char* name : {"corvel.db", "a.db", "b.db"}) LocalStore::deleteDatabaseFile(QString::fromLatin1(name));
  }
  QString filePath(const QString& name) const { return LocalStore::documentsDirectory() + u'/' + name; }

 private:
  QTemporaryDir _dir;
};
