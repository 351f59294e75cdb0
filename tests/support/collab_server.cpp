/*
 * Runs a Node script as a child process and talks to it over its standard streams. start()
 * launches it and waits until readOutput() has seen the port announced; every full line of output
 * goes into one log, which the query methods filter by prefix. dropConnections() and stop() act
 * through the script's input. The queries show only what has been read so far, so a test has to
 * wait for an expected line.
 */
#include "support/collab_server.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>
#include "support/test_wait.h"

bool CollabServer::start(const QString& backendBaseUrl, const QString& acceptedToken, int timeoutMs) {
  const QString source = qEnvironmentVariable("CORVEL_SOURCE_DIR");
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  if (source.isEmpty() || node.isEmpty()) {
    qWarning("collab server: needs node and CORVEL_SOURCE_DIR");
    return false;
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The token reaches the server outside its command line, which other processes can read.
  env.insert(QStringLiteral("CORVEL_COLLAB_TOKEN"), acceptedToken);
  _node.setProcessEnvironment(env);
  _node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QObject::connect(&_node, &QProcess::readyReadStandardOutput, [this] { readOutput(); });
  _node.start(node, {QDir(source).filePath(QStringLiteral("tests/support/collab_server.mjs")),
                     QDir(source).filePath(QStringLiteral("web")), backendBaseUrl});
  // Ends on the announced port, on the process exiting early, or on the timeout. Only a nonzero
  // port counts as success, so an exit before the announcement fails without using up the whole
  // timeout.
  if (!TestWait::until([this] { return _port != 0 || _node.state() == QProcess::NotRunning; }, timeoutMs) || !_port) {
    qWarning("collab server: did not start");
    stop();
    return false;
  }
  return true;
}

void CollabServer::stop() {
  if (_node.state() == QProcess::NotRunning) return;
  // The end of its input stops the server; a kill if it does not.
  _node.closeWriteChannel();
  if (!_node.waitForFinished(5000)) {
    _node.kill();
    _node.waitForFinished(5000);
  }
  _port = 0;
}

void CollabServer::dropConnections() {
  if (_node.state() == QProcess::Running) _node.write("drop\n");
}

void CollabServer::readOutput() {
  // A read can end in the middle of a line, so the rest stays in _partial until its newline
  // arrives.
  _partial += _node.readAllStandardOutput();
  qsizetype end;
  while ((end = _partial.indexOf('\n')) >= 0) {
    const QString line = QString::fromUtf8(_partial.left(end));
    _partial.remove(0, end + 1);
    _lines << line;
    // The prefix is 10 characters long, so "listening 41234" gives port 41234.
    if (line.startsWith(QLatin1String("listening "))) _port = line.mid(10).toInt();
  }
}

// Answers the matches in order of arrival with the prefix cut off: "auth ok n1" becomes "n1" for
// accepted().
QStringList CollabServer::linesStarting(const QString& prefix) const {
  QStringList out;
  for (const QString& line : _lines)
    if (line.startsWith(prefix)) out << line.mid(prefix.size());
  return out;
}

QStringList CollabServer::upgrades() const { return linesStarting(QStringLiteral("upgrade ")); }
QStringList CollabServer::answered() const { return linesStarting(QStringLiteral("answered ")); }
QStringList CollabServer::accepted() const { return linesStarting(QStringLiteral("auth ok ")); }
QStringList CollabServer::refused() const { return linesStarting(QStringLiteral("auth refused ")); }
