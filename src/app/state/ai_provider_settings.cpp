/*
 * Turns the server's JSON about an AI provider into AiProviderSettings, where a missing member
 * counts as false or empty text and not as an error.
 */
#include "app/state/ai_provider_settings.h"

#include "app/api/api_json.h"
#include "app/util/json_text.h"

namespace {

QString documentText(const Json& document, const char* key) {
  const auto it = document.find(key);
  if (it == document.end()) return {};
  return jsonText(*it).value_or(QString());
}

bool documentFlag(const Json& document, const char* key) {
  const auto it = document.find(key);
  // The type is tested first because get<bool>() throws on other types; the string "true" gives
  // false.
  return it != document.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

AiProviderSettings AiProviderSettings::fromDocument(const Json& document) {
  // The values follow the order of the struct's fields, so reordering those means reordering
  // these.
  return AiProviderSettings{documentFlag(document, "enabled"), documentFlag(document, "managed"),
                            !documentText(document, "api_key").isEmpty(), documentText(document, "model"),
                            documentText(document, "base_url")};
}
