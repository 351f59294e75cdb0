/*
 * Builds method results and translates calls and results to and from CBOR maps. In an answer, the
 * key that is present tells its kind. The decoders check the shape and return nullopt for bytes
 * that do not fit, so callers can tell a broken message from a valid one.
 */
#include "platform/standard_method_codec.h"

#include <QCborArray>
#include <QCborMap>

MethodResult MethodResult::value(const QCborValue& v) {
  MethodResult r;
  r._kind = Kind::Value;
  // Undefined becomes null, so an answer without a value has one form only.
  r._value = v.isUndefined() ? QCborValue(QCborValue::Null) : v;
  return r;
}

MethodResult MethodResult::error(const QString& code, const QString& message,
                                 const QCborValue& details) {
  MethodResult r;
  r._kind = Kind::Error;
  r._code = code;
  r._message = message;
  // The details share the field with the value; kind() tells which of the two it holds.
  r._value = details;
  return r;
}

MethodResult MethodResult::notImplemented() {
  MethodResult r;
  r._kind = Kind::NotImplemented;
  return r;
}

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall& call) {
  QCborMap map;
  map.insert(QStringLiteral("method"), call.method);
  // An undefined argument is left out. On decoding, the lookup of the missing key gives undefined
  // again, so the difference between no argument and a null argument survives the trip.
  if (!call.args.isUndefined()) map.insert(QStringLiteral("args"), call.args);
  return QCborValue(map).toCbor();
}

std::optional<MethodCall> StandardMethodCodec::decodeMethodCall(const QByteArray& bytes) {
  QCborParserError error;
  const QCborValue root = QCborValue::fromCbor(bytes, &error);
  if (error.error != QCborError::NoError || !root.isMap()) return std::nullopt;
  const QCborMap map = root.toMap();
  const QCborValue method = map.value(QStringLiteral("method"));
  // A call needs a text name; {"method": 5} is rejected.
  if (!method.isString()) return std::nullopt;
  return MethodCall{method.toString(), map.value(QStringLiteral("args"))};
}

QByteArray StandardMethodCodec::encodeResult(const MethodResult& result) {
  QCborMap map;
  switch (result.kind()) {
    case MethodResult::Kind::Value:
      map.insert(QStringLiteral("ok"), result.result());
      break;
    case MethodResult::Kind::Error:
      map.insert(QStringLiteral("error"),
                 QCborArray{result.errorCode(), result.errorMessage(), result.errorDetails()});
      break;
    case MethodResult::Kind::NotImplemented:
      map.insert(QStringLiteral("notImplemented"), true);
      break;
  }
  return QCborValue(map).toCbor();
}

std::optional<MethodResult> StandardMethodCodec::decodeResult(const QByteArray& bytes) {
  // This comes before parsing, because empty bytes are not valid CBOR and would otherwise count as
  // a broken answer.
  if (bytes.isEmpty()) return MethodResult::notImplemented();
  QCborParserError error;
  const QCborValue root = QCborValue::fromCbor(bytes, &error);
  if (error.error != QCborError::NoError || !root.isMap()) return std::nullopt;
  const QCborMap map = root.toMap();
  // The presence of the key decides, not its value, so {"ok": null} is a successful answer without
  // a value.
  if (map.contains(QStringLiteral("ok"))) return MethodResult::value(map.value(QStringLiteral("ok")));
  if (map.contains(QStringLiteral("notImplemented"))) return MethodResult::notImplemented();
  const QCborValue err = map.value(QStringLiteral("error"));
  if (err.isArray()) {
    const QCborArray a = err.toArray();
    // ["decode", "bad", null] passes; a list of two entries or a code that is not text does not. A
    // message that is not text is read as an empty string.
    if (a.size() == 3 && a.at(0).isString()) {
      return MethodResult::error(a.at(0).toString(), a.at(1).toString(), a.at(2));
    }
  }
  return std::nullopt;
}
