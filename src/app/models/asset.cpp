/*
 * Builds an Asset from four text keys, in the order of its fields.
 */
#include "app/models/asset.h"

#include "app/models/json_fields.h"

using namespace json_fields;

Asset Asset::fromJson(const Json& json) {
  return Asset{text(json, "url"), text(json, "filename"), text(json, "content_type"), text(json, "kind")};
}
