#pragma once

#include <QFuture>
#include <QString>
#include <functional>

class CorvelApp;
class KeyValueStore;
class Messenger;
class QWidget;
class SecretStore;

// The entry's start-up: prepares the app-wide services in a fixed order, each awaited
// before the next, then runs the root view in the host.
namespace AppStartup {

struct Environment {
  Messenger* messenger = nullptr;
  QWidget* host = nullptr;
  KeyValueStore* prefs = nullptr;
  SecretStore* secrets = nullptr;
  // Told the name of each step as it starts ("store corvel.db", …); for tests.
  std::function<void(const QString& step)> trace;
};

// Gives the root view once it stands in the host. A library file that cannot be opened
// shows the host what is wrong and what the user can do, with Try Again (and for a damaged
// file an empty library in its place); the start goes on from there. Any other step that
// fails ends the start: the host then shows what went wrong.
QFuture<CorvelApp*> run(const Environment& environment);

}  // namespace AppStartup
