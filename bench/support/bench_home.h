#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A throwaway home for one benchmark: HOME and the XDG folders point into a temporary
// folder, so no run reads or writes the user's own preferences, libraries or caches.
class BenchHome {
 public:
  // Points this process's environment at the new home.
  BenchHome();
  ~BenchHome();
  BenchHome(const BenchHome&) = delete;
  BenchHome& operator=(const BenchHome&) = delete;

  QString path() const { return _dir.path(); }
  // Where the store keeps its database files for this home.
  QString documentsDir() const;
  // Copies a library file of the cache in as `dbFile` (default "corvel.db"), replacing
  // whatever was there; the store must not have that file open.
  void installLibrary(const QString& source, const QString& dbFile = QStringLiteral("corvel.db")) const;
  // The environment for a child process living in this home.
  QProcessEnvironment environment() const;

 private:
  QTemporaryDir _dir;
  QProcessEnvironment _saved;
};
