#include "runner/app_loader.h"

#include <QLibrary>

bool AppLoader::start(const QString& folder, Messenger* messenger, QWidget* host, QString* error) {
  // The library stays loaded for the life of the process.
  auto* library = new QLibrary(folder + QStringLiteral("/libApp.so"));
  if (!library->load()) {
    if (error) *error = QStringLiteral("Could not load the application library: %1").arg(library->errorString());
    delete library;
    return false;
  }
  auto start = reinterpret_cast<StartFn>(library->resolve("corvel_app_start"));
  if (!start) {
    if (error) *error = QStringLiteral("The application library has no entry corvel_app_start.");
    return false;
  }
  start(messenger, host);
  return true;
}
