#pragma once

#include <QCborValue>
#include <QList>
#include <QString>

#include "platform/messenger.h"
#include "platform/standard_method_codec.h"

// A messenger that records every method call sent through it; handlers installed on
// it still answer, so a test can play either side of a channel.
class RecordingMessenger : public Messenger {
  Q_OBJECT
 public:
  struct Sent {
    QString channel;
    QString method;
    QCborValue args;
  };

  using Messenger::Messenger;

  void send(const QString& channel, const QByteArray& message, Reply reply = {}) override {
    const auto call = StandardMethodCodec::decodeMethodCall(message);
    sent.append({channel, call ? call->method : QString(), call ? call->args : QCborValue()});
    Messenger::send(channel, message, std::move(reply));
  }

  QList<Sent> callsOn(const QString& channel) const {
    QList<Sent> out;
    for (const Sent& s : sent)
      if (s.channel == channel) out << s;
    return out;
  }

  QList<Sent> sent;
};
