/*
 * Finds the application library, loads it and calls its entry function with the messenger and the
 * host widget. Each stage of start() that fails returns false before the next begins, with the
 * reason in error if the caller passed one.
 */
#include "runner/app_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

QString AppLoader::libraryPath(const QString& programDir) {
  const QDir dir(programDir);
  for (const QString& candidate : {dir.filePath(QStringLiteral("libApp.so")),
                                   dir.filePath(QStringLiteral("../lib/corvel/libApp.so"))}) {
    // The first file found wins: for /opt/x/bin, a library in that directory hides
    // /opt/x/lib/corvel/libApp.so.
    if (QFileInfo(candidate).isFile()) return QDir::cleanPath(candidate);
  }
  return {};
}

bool AppLoader::start(const QString& programDir, Messenger* messenger, QWidget* host, QString* error) {
  const QString path = libraryPath(programDir);
  if (path.isEmpty()) {
    if (error)
      *error = QStringLiteral("Could not load the application library: no libApp.so in %1 or %1/../lib/corvel")
                   .arg(programDir);
    return false;
  }
  // The library stays loaded for the life of the process (a QLibrary that goes does not
  // unload it); the application object owns the handle.
  auto* library = new QLibrary(path, QCoreApplication::instance());
  if (!library->load()) {
    if (error) *error = QStringLiteral("Could not load the application library: %1").arg(library->errorString());
    delete library;
    return false;
  }
  // The cast is unchecked, so the library must export exactly this unmangled name, with the
  // parameters of StartFn.
  auto start = reinterpret_cast<StartFn>(library->resolve("corvel_app_start"));
  if (!start) {
    if (error) *error = QStringLiteral("The application library has no entry corvel_app_start.");
    delete library;
    return false;
  }
  start(messenger, host);
  return true;
}
