#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <vector>

#include "app/models/json_fields.h"

// JSON as the server speaks it: key order kept (bodies go out in the order they are
// built) and numbers as sent.
using Json = nlohmann::ordered_json;
using JsonList = std::vector<Json>;

// A future is not JSON. Without this, QFuture (it has begin() and end()) converts to a
// JSON array, so QFuture<Json>::then() would hand a continuation written for the value
// the future itself, turned into an array of its results.
namespace nlohmann {
template <typename T>
struct adl_serializer<QFuture<T>> {
  template <typename BasicJson>
  static void to_json(BasicJson&, const QFuture<T>&) = delete;
};
}  // namespace nlohmann
static_assert(!std::is_convertible_v<QFuture<Json>, Json>);

namespace ApiJson {

// Strict parse of UTF-8 text; malformed input raises FormatError, never a crash.
Json parse(const QByteArray& utf8);
// Parse that gives a discarded value instead of raising.
Json tryParse(const QByteArray& utf8);

QByteArray dump(const Json& value);

// The member `key` of an object when it is a text, else `fallback`.
QString stringMember(const Json& object, const char* key, const QString& fallback = QString());

// Raises FormatError unless `value` is an object.
const Json& requireObject(const Json& value);

// The JSON objects of a list, in order; anything else gives an empty list.
JsonList asList(const Json& value);

}  // namespace ApiJson
