#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class LocalStore;

// A throwaway home for one benchmark: HOME and the XDG folders point into a temporary
// folder, so no run reads or writes the user's own preferences, libraries or caches.
class BenchHome {
 public:
  // Points this process's environment at the new home (and names the application, whose
  // name the store's and the preferences' folders carry).
  BenchHome();
  ~BenchHome();
  BenchHome(const BenchHome&) = delete;
  BenchHome& operator=(const BenchHome&) = delete;

  QString path() const { return _dir.path(); }
  // Where the store keeps its database files for this home, and the preference file's folder.
  QString documentsDir() const;
  QString configDir() const;
  // Copies a library file of the cache in as `dbFile` (default "corvel.db"), replacing
  // whatever was there; the store must not have that file open. `linked`: a hard link to
  // the cache's file instead, for a program that writes none of its notes (the largest
  // library is gigabytes).
  void installLibrary(const QString& source, const QString& dbFile = QStringLiteral("corvel.db"),
                      bool linked = false) const;
  // Installs the data set's library of `notes` notes as "corvel.db" (making the data sets
  // first when needed) and opens it.
  std::shared_ptr<LocalStore> openLibrary(int notes) const;
  // The path of the home's "corvel.db".
  QString libraryPath() const;
  // The environment for a child process living in this home.
  QProcessEnvironment environment() const;

 private:
  QTemporaryDir _dir;
  QProcessEnvironment _saved;
};
