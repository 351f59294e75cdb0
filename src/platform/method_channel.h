#pragma once

#include <QCborValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "platform/messenger.h"
#include "platform/platform_export.h"
#include "platform/standard_method_codec.h"

// A named channel of method calls over a Messenger, with the standard codec.
class CORVEL_PLATFORM_EXPORT MethodChannel {
 public:
  using ResultCallback = std::function<void(const MethodResult& result)>;
  // A handler answers each call once through `respond`, now or later.
  using CallHandler = std::function<void(const MethodCall& call, ResultCallback respond)>;

  MethodChannel(Messenger* messenger, QString name);

  const QString& name() const { return _name; }
  Messenger* messenger() const { return _messenger; }

  // `args` left undefined sends the call without an argument. A reply that cannot be
  // decoded arrives as an error with the code "decode".
  void invokeMethod(const QString& method, const QCborValue& args = QCborValue(),
                    ResultCallback callback = {}) const;
  void setMethodCallHandler(CallHandler handler);

 private:
  QPointer<Messenger> _messenger;
  QString _name;
};
