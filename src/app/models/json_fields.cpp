/*
 * Reads values out of JSON objects with a type check and turns Qt values back into JSON. The
 * readers for text, booleans and numbers look their key up through one helper, which treats a
 * missing key as null, then settle null before checking the type. A mismatch goes through one
 * throwing helper, so the error names the key.
 */
#include "app/models/json_fields.h"

#include <cmath>
#include <limits>

#include "app/models/format_error.h"

namespace json_fields {

namespace {

// Returns a reference into the object, or to one shared static null, so the result must not
// outlive the object.
const Json& valueAt(const Json& object, const char* key) {
  static const Json null;
  if (!object.is_object()) throw FormatError("expected a JSON object");
  const auto it = object.find(key);
  return it == object.end() ? null : *it;
}

[[noreturn]] void wrongType(const char* key, const char* expected) {
  throw FormatError(std::string("\"") + key + "\" must be " + expected);
}

}  // namespace

// Texts are taken out directly because dump() would wrap them in quotes; the number 42 becomes
// "42".
QString textForm(const Json& value) {
  if (value.is_string()) return qtext(value.get_ref<const std::string&>());
  return qtext(value.dump());
}

std::optional<QString> optText(const Json& object, const char* key) {
  const Json& value = valueAt(object, key);
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) wrongType(key, "a text");
  return qtext(value.get_ref<const std::string&>());
}

QString text(const Json& object, const char* key) { return optText(object, key).value_or(QString()); }

bool boolean(const Json& object, const char* key) {
  const Json& value = valueAt(object, key);
  if (value.is_null()) return false;
  if (!value.is_boolean()) wrongType(key, "a boolean");
  return value.get<bool>();
}

std::optional<double> optNumber(const Json& object, const char* key) {
  const Json& value = valueAt(object, key);
  if (value.is_null()) return std::nullopt;
  if (!value.is_number()) wrongType(key, "a number");
  return value.get<double>();
}

qint64 truncateNumber(const Json& number) {
  // The library counts unsigned values as integers too, so they are excluded here and capped
  // below, where a plain cast could turn a huge value negative.
  if (number.is_number_integer() && !number.is_number_unsigned()) return number.get<qint64>();
  if (number.is_number_unsigned()) {
    const auto u = number.get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())
               ? std::numeric_limits<qint64>::max()
               : static_cast<qint64>(u);
  }
  const double d = std::trunc(number.get<double>());
  if (std::isnan(d)) return 0;
  // The bound is 2^63, the first double past the 64-bit range; casting it or anything larger would
  // be undefined. In range, -2.7 gives -2.
  if (d >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
  if (d <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(d);
}

qint64 integer(const Json& object, const char* key) {
  const Json& value = valueAt(object, key);
  if (value.is_null()) return 0;
  if (!value.is_number()) wrongType(key, "a number");
  return truncateNumber(value);
}

Json optionalText(const std::optional<QString>& text) { return text ? Json(utf8(*text)) : Json(nullptr); }

Json optionalNumber(const std::optional<double>& number) { return number ? Json(*number) : Json(nullptr); }

Json textArray(const QStringList& list) {
  Json array = Json::array();
  for (const QString& item : list) array.push_back(utf8(item));
  return array;
}

}  // namespace json_fields
