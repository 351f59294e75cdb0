/*
 * Delivers messages between endpoints through the event loop. send() queues the delivery, which
 * looks up the handler at the target, and the handler's answer is queued back on the sender.
 */
#include "platform/messenger.h"

#include <QMetaObject>
#include <QPointer>
#include <memory>

Messenger::Messenger(QObject* parent) : QObject(parent) {}
Messenger::~Messenger() = default;

void Messenger::join(Messenger& a, Messenger& b) {
  a._peer = &b;
  b._peer = &a;
  a._joined = b._joined = true;
}

void Messenger::send(const QString& channel, const QByteArray& message, Reply reply) {
  QPointer<Messenger> self(this);
  // A peer that has gone answers like a channel nobody handles.
  QPointer<Messenger> target(_joined ? _peer.data() : this);
  QMetaObject::invokeMethod(
      this,
      [self, target, channel, message, reply = std::move(reply)]() {
        if (!self) return;
        if (!target) {
          if (reply) reply(QByteArray());
          return;
        }
        // The lookup happens at delivery, so a handler set after send() but before this point
        // still gets the message.
        const auto it = target->_handlers.constFind(channel);
        if (it == target->_handlers.constEnd() || !*it) {
          if (reply) reply(QByteArray());
          return;
        }
        // The reply is delivered once, queued, even when the handler answers inline.
        auto answered = std::make_shared<bool>(false);
        // The copy stays valid if the handler replaces or removes itself through setHandler while
        // it runs.
        Handler handler = *it;
        handler(message, [self, reply, answered](const QByteArray& bytes) {
          if (*answered) return;
          *answered = true;
          if (!reply || !self) return;
          QMetaObject::invokeMethod(
              self.data(), [reply, bytes]() { reply(bytes); }, Qt::QueuedConnection);
        });
      },
      Qt::QueuedConnection);
}

void Messenger::setHandler(const QString& channel, Handler handler) {
  if (handler)
    _handlers.insert(channel, std::move(handler));
  else
    _handlers.remove(channel);
}
