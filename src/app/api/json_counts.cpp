/*
 * Both reads check for an object before find and for the type before converting, so a null or
 * array answer gives none or false too.
 */
#include "app/api/json_counts.h"

namespace JsonCounts {

std::optional<qint64> optWhole(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return json_fields::truncateNumber(*it);
}

bool isTrue(const Json& object, const char* key) {
  if (!object.is_object()) return false;
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace JsonCounts
