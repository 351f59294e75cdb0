#pragma once

#include <QByteArray>
#include <QCborValue>
#include <QString>
#include <optional>

#include "platform/platform_export.h"

// A method call on a channel: a name and one argument.
struct CORVEL_PLATFORM_EXPORT MethodCall {
  QString method;
  QCborValue args;  // Undefined when the call carries no argument
};

// The answer to a method call.
class CORVEL_PLATFORM_EXPORT MethodResult {
 public:
  enum class Kind { Value, Error, NotImplemented };

  static MethodResult value(const QCborValue& v = QCborValue(QCborValue::Null));
  static MethodResult noValue() { return value(); }
  static MethodResult error(const QString& code, const QString& message = {},
                            const QCborValue& details = QCborValue(QCborValue::Null));
  static MethodResult notImplemented();

  Kind kind() const { return _kind; }
  bool isValue() const { return _kind == Kind::Value; }
  bool isError() const { return _kind == Kind::Error; }
  bool isNotImplemented() const { return _kind == Kind::NotImplemented; }
  // The answered value; null for "no value".
  const QCborValue& result() const { return _value; }
  const QString& errorCode() const { return _code; }
  const QString& errorMessage() const { return _message; }
  const QCborValue& errorDetails() const { return _value; }

 private:
  Kind _kind = Kind::Value;
  QCborValue _value{QCborValue::Null};
  QString _code;
  QString _message;
};

// Encodes calls and answers as CBOR: a call is {"method": text, "args": value};
// an answer is {"ok": value}, {"error": [code, message, details]} or
// {"notImplemented": true}. An empty message (no handler) decodes as not implemented.
class CORVEL_PLATFORM_EXPORT StandardMethodCodec {
 public:
  static QByteArray encodeMethodCall(const MethodCall& call);
  static std::optional<MethodCall> decodeMethodCall(const QByteArray& bytes);
  static QByteArray encodeResult(const MethodResult& result);
  static std::optional<MethodResult> decodeResult(const QByteArray& bytes);
};
