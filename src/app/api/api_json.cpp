#include "app/api/api_json.h"

#include "app/models/format_error.h"

namespace ApiJson {

Json parse(const QByteArray& utf8) {
  try {
    return Json::parse(utf8.constBegin(), utf8.constEnd());
  } catch (const Json::exception&) {
    throw FormatError("the server's answer is not valid JSON");
  }
}

Json tryParse(const QByteArray& utf8) { return Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false); }

QByteArray dump(const Json& value) {
  // Invalid UTF-8 in a text is replaced rather than failing half-way through a request.
  const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  return QByteArray(s.data(), qsizetype(s.size()));
}

QString stringMember(const Json& object, const char* key, const QString& fallback) {
  if (!object.is_object()) return fallback;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return fallback;
  return json_fields::qtext(it->get_ref<const std::string&>());
}

const Json& requireObject(const Json& value) {
  if (!value.is_object()) throw FormatError("the server's answer is not a JSON object");
  return value;
}

JsonList asList(const Json& value) {
  JsonList out;
  if (!value.is_array()) return out;
  out.reserve(value.size());
  for (const Json& e : value)
    if (e.is_object()) out.push_back(e);
  return out;
}

}  // namespace ApiJson
