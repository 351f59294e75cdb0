#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The live collaboration server of the tests (collab_server.mjs): Hocuspocus run by Node on
// 127.0.0.1 in front of a test HTTP server, accepting one token. The app is pointed at its
// address; every request other than the WebSocket at "/api/collab" reaches the backend.
class CollabServer {
 public:
  CollabServer() = default;
  ~CollabServer() { stop(); }
  CollabServer(const CollabServer&) = delete;
  CollabServer& operator=(const CollabServer&) = delete;

  // Starts in front of `backendBaseUrl`; false (with a warning) when it did not come up.
  bool start(const QString& backendBaseUrl, const QString& acceptedToken, int timeoutMs = 20000);
  void stop();
  // Closes every live connection; the server goes on.
  void dropConnections();

  QString baseUrl() const { return _port ? QStringLiteral("http://127.0.0.1:%1").arg(_port) : QString(); }
  // The request URL of every WebSocket asked for, as it reached the server.
  QStringList upgrades() const;
  // The request URLs passed on to the backend whose answers went back.
  QStringList answered() const;
  // The documents (note ids) of the joins the server let in, and of those it refused.
  QStringList accepted() const;
  QStringList refused() const;

 private:
  QStringList linesStarting(const QString& prefix) const;
  void readOutput();

  QProcess _node;
  QStringList _lines;
  QByteArray _partial;
  int _port = 0;
};
