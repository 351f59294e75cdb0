/*
 * Turns method calls into messages and answers back into results. invokeMethod encodes a call and
 * decodes the reply for its callback; setMethodCallHandler does the reverse on the receiving side.
 * The channel keeps no state of its own about pending calls.
 */
#include "platform/method_channel.h"

MethodChannel::MethodChannel(Messenger* messenger, QString name)
    : _messenger(messenger), _name(std::move(name)) {}

void MethodChannel::invokeMethod(const QString& method, const QCborValue& args,
                                 ResultCallback callback) const {
  // With the messenger gone, the callback runs inside this call, not queued as other answers are.
  if (!_messenger) {
    if (callback) callback(MethodResult::notImplemented());
    return;
  }
  const QByteArray bytes = StandardMethodCodec::encodeMethodCall({method, args});
  Messenger::Reply reply;
  if (callback) {
    reply = [callback](const QByteArray& answer) {
      const auto decoded = StandardMethodCodec::decodeResult(answer);
      callback(decoded ? *decoded
                       : MethodResult::error(QStringLiteral("decode"),
                                             QStringLiteral("The answer could not be decoded.")));
    };
  }
  _messenger->send(_name, bytes, std::move(reply));
}

void MethodChannel::setMethodCallHandler(CallHandler handler) {
  if (!_messenger) return;
  if (!handler) {
    _messenger->setHandler(_name, {});
    return;
  }
  // The lambda captures the handler and not the channel, so it keeps working after this
  // MethodChannel object is destroyed.
  _messenger->setHandler(_name, [handler](const QByteArray& message, Messenger::Reply reply) {
    const auto call = StandardMethodCodec::decodeMethodCall(message);
    // An unreadable call is answered here and does not reach the handler.
    if (!call) {
      reply(StandardMethodCodec::encodeResult(MethodResult::error(
          QStringLiteral("decode"), QStringLiteral("The call could not be decoded."))));
      return;
    }
    handler(*call, [reply](const MethodResult& result) {
      reply(StandardMethodCodec::encodeResult(result));
    });
  });
}
