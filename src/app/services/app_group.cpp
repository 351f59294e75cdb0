/*
 * Sends the connection to the runner, and asks it for the container path, as calls on one method
 * channel. setMessenger has to come first, since each call builds its channel from the messenger
 * kept here. That messenger is not owned: the QPointer turns null when it is destroyed.
 */
#include "app/services/app_group.h"

#include <QCborMap>
#include <QPointer>

#include "app/api/corvel_client.h"
#include "platform/messenger.h"
#include "platform/method_channel.h"
#include "platform/ready_futures.h"

namespace {
QPointer<Messenger>& messengerRef() {
  static QPointer<Messenger> messenger;
  return messenger;
}
MethodChannel channel() { return MethodChannel(messengerRef(), QStringLiteral("corvel/appgroup")); }
}  // namespace

void AppGroup::setMessenger(Messenger* messenger) { messengerRef() = messenger; }

void AppGroup::containerPath(std::function<void(std::optional<QString>)> done) {
  channel().invokeMethod(QStringLiteral("containerPath"), QCborValue(),
                         [done](const MethodResult& r) {
                           if (!done) return;
                           // A failure, an answer that is not text and an empty path all count as
                           // no container.
                           if (r.isValue() && r.result().isString() && !r.result().toString().isEmpty())
                             done(r.result().toString());
                           else
                             done(std::nullopt);
                         });
}

void AppGroup::writeConfig(const QString& baseUrl, const QString& token) {
  QCborMap args;
  args.insert(QStringLiteral("token"), token.isNull() ? QString(QLatin1String("")) : token);
  args.insert(QStringLiteral("baseUrl"), baseUrl.isNull() ? QString(QLatin1String("")) : baseUrl);
  channel().invokeMethod(QStringLiteral("writeConfig"), args, [](const MethodResult&) {});
}

QFuture<void> AppGroup::mirrorConnection(CorvelClient* client) {
  // With the client as context the connection ends with it, so the captured pointer is not used
  // after its deletion.
  QObject::connect(client, &CorvelClient::configSaved, client,
                   [client] { writeConfig(client->baseUrl(), client->token()); });
  writeConfig(client->baseUrl(), client->token());
  return ReadyFutures::done();
}
