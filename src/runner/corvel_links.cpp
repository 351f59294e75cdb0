/*
 * Sends each accepted link either to a queue or over the channel, depending on whether the other
 * side has called "ready". The reply to that call carries the queued links in order of arrival and
 * empties the queue.
 */
#include "runner/corvel_links.h"

#include <QCborArray>
#include <QDebug>
#include <QUrl>

CorvelLinks::CorvelLinks(QObject* parent) : QObject(parent) {}

void CorvelLinks::setChannel(std::unique_ptr<MethodChannel> channel) {
  _channel = std::move(channel);
  if (!_channel) return;
  _channel->setMethodCallHandler([this](const MethodCall& call, MethodChannel::ResultCallback respond) {
    if (call.method != QLatin1String("ready")) {
      respond(MethodResult::notImplemented());
      return;
    }
    _ready = true;
    QCborArray links;
    for (const QString& link : std::as_const(_queue)) links.append(link);
    _queue.clear();
    respond(MethodResult::value(links));
  });
}

void CorvelLinks::deliver(const QString& link) {
  const QUrl url(link);
  // Only the scheme and host: query values (tokens, codes) never reach the log.
  qInfo().noquote() << "corvel:// received" << (url.scheme() + QStringLiteral("://") + url.host());
  // Links of another scheme stop here, already logged but without raising the window.
  if (url.scheme().isEmpty() || url.scheme().toLower() != QLatin1String("corvel")) return;
  emit activateRequested();
  if (_ready && _channel) {
    _channel->invokeMethod(QStringLiteral("open"), link);
  } else if (_queue.size() < kMaxQueued) {
    _queue << link;
  }
}
