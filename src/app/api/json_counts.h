#pragma once

#include <optional>

#include "app/api/api_json.h"

// Lenient reads of the counts and flags in the server's answers: a missing key or one of
// another type gives the fallback instead of failing the whole answer.
namespace JsonCounts {

// A number as a whole number (a fraction cut off), or none.
std::optional<qint64> optWhole(const Json& object, const char* key);
inline qint64 whole(const Json& object, const char* key, qint64 fallback = 0) {
  return optWhole(object, key).value_or(fallback);
}
// True only for the boolean true.
bool isTrue(const Json& object, const char* key);

}  // namespace JsonCounts
