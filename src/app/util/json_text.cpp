#include "app/util/json_text.h"

std::optional<QString> jsonText(const nlohmann::ordered_json& value) {
  if (value.is_null()) return std::nullopt;
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return jsonDump(value);
}

QString jsonDump(const nlohmann::ordered_json& value) {
  return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::optional<nlohmann::ordered_json> jsonParse(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  auto parsed = nlohmann::ordered_json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}
