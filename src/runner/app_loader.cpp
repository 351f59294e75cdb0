#include "runner/app_loader.h"

#include <QCoreApplication>
#include <QLibrary>

bool AppLoader::start(const QString& folder, Messenger* messenger, QWidget* host, QString* error) {
  // The library stays loaded for the life of the process (a QLibrary that goes does not
  // unload it); the application object owns the handle.
  auto* library = new QLibrary(folder + QStringLiteral("/libApp.so"), QCoreApplication::instance());
  if (!library->load()) {
    if (error) *error = QStringLiteral("Could not load the application library: %1").arg(library->errorString());
    delete library;
    return false;
  }
  auto start = reinterpret_cast<StartFn>(library->resolve("corvel_app_start"));
  if (!start) {
    if (error) *error = QStringLiteral("The application library has no entry corvel_app_start.");
    delete library;
    return false;
  }
  start(messenger, host);
  return true;
}
