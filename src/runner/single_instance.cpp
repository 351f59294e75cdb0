#include "runner/single_instance.h"

#include <unistd.h>

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
constexpr int kConnectMs = 1000;
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), _name(name.isEmpty() ? defaultName() : std::move(name)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName() {
  // The user's runtime folder is private to the user; the temporary folder is the
  // fallback where the desktop gives none.
  const QString name = QStringLiteral("corvel-%1").arg(::getuid());
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return runtime.isEmpty() ? name : runtime + QLatin1Char('/') + name;
}

bool SingleInstance::claimOrForward(const QStringList& links, const QByteArray& activationToken) {
  if (forward(links, activationToken)) return false;
  // Nobody answered: a socket left by a crashed process is stale.
  QLocalServer::removeServer(_name);
  _server = new QLocalServer(this);
  _server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!_server->listen(_name)) {
    // Without the relay this process still runs; later processes start their own.
    qWarning().noquote() << "single instance: cannot listen:" << _server->errorString();
    return true;
  }
  connect(_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
  return true;
}

bool SingleInstance::forward(const QStringList& links, const QByteArray& activationToken) {
  QLocalSocket socket;
  socket.connectToServer(_name);
  if (!socket.waitForConnected(kConnectMs)) return false;
  QCborArray list;
  for (const QString& l : links) list.append(l);
  QCborMap message{{QStringLiteral("links"), list},
                   {QStringLiteral("activation"), QString::fromUtf8(activationToken)}};
  socket.write(QCborValue(message).toCbor());
  const bool ok = socket.waitForBytesWritten(kConnectMs);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectMs);
  return ok;
}

void SingleInstance::onConnection() {
  while (QLocalSocket* socket = _server->nextPendingConnection()) {
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [socket, buffer]() {
      *buffer += socket->readAll();
      if (buffer->size() > kMaxMessageBytes) socket->abort();
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer]() {
      *buffer += socket->readAll();
      socket->deleteLater();
      if (buffer->size() > kMaxMessageBytes) return;
      const QCborValue message = QCborValue::fromCbor(*buffer);
      if (!message.isMap()) return;
      QStringList links;
      for (const QCborValue& v : message.toMap().value(QStringLiteral("links")).toArray())
        if (v.isString()) links << v.toString();
      emit linksReceived(links, message.toMap().value(QStringLiteral("activation")).toString().toUtf8());
    });
  }
}
