#pragma once

#include <QFuture>
#include <QString>
#include <functional>
#include <optional>

class CorvelClient;
class Messenger;

// App's side of "corvel/appgroup": the shared container's path and the connection
// handed to companion programs.
class AppGroup {
 public:
  static void setMessenger(Messenger* messenger);

  // The container's absolute path, or none when the runner gives none or fails.
  static void containerPath(std::function<void(std::optional<QString>)> done);
  // The answer and any failure are ignored.
  static void writeConfig(const QString& baseUrl, const QString& token);
  // Hands the client's connection to companions now and again whenever it is saved.
  static QFuture<void> mirrorConnection(CorvelClient* client);
};
