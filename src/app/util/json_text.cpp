/*
 * Converts between JSON values and QString, with an empty optional standing for null or a failed
 * parse.
 */
#include "app/util/json_text.h"

#include "app/models/json_fields.h"

std::optional<QString> jsonText(const nlohmann::ordered_json& value) {
  if (value.is_null()) return std::nullopt;
  return json_fields::textForm(value);
}

QString jsonDump(const nlohmann::ordered_json& value) {
  return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::optional<nlohmann::ordered_json> jsonParse(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  // The false turns exceptions off, so bad input comes back as a discarded value.
  auto parsed = nlohmann::ordered_json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}
