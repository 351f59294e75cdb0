#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "app/models/json_fields.h"

// JSON as the server speaks it: key order kept (bodies go out in the order they are
// built) and numbers as sent.
using Json = nlohmann::ordered_json;
using JsonList = std::vector<Json>;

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
