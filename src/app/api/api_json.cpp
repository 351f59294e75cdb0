#include "app/api/api_json.h"

#include <cstring>

#include "app/models/format_error.h"

namespace {

// The JSON library recurses once per level when it builds, copies or frees a value, so an
// answer nested thousands of levels deep would overflow the stack. No answer of the
// server needs more than a few levels.
constexpr int kMaxDepth = 256;

bool nestedTooDeep(const QByteArray& text) {
  int depth = 0;
  const char* p = text.constData();
  const char* const end = p + text.size();
  while (p < end) {
    const char c = *p++;
    if (c == '"') {
      // A text ends at the first quote after an even run of backslashes; found by memchr,
      // since the texts (note bodies) are nearly all of an answer.
      while (true) {
        const char* quote = static_cast<const char*>(std::memchr(p, '"', size_t(end - p)));
        if (!quote) return false;
        const char* run = quote;
        while (run > p && run[-1] == '\\') --run;
        p = quote + 1;
        if ((quote - run) % 2 == 0) break;
      }
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

namespace ApiJson {

Json parse(const QByteArray& utf8) {
  if (nestedTooDeep(utf8)) throw FormatError("the server's answer is nested too deeply");
  try {
    return Json::parse(utf8.constBegin(), utf8.constEnd());
  } catch (const Json::exception&) {
    throw FormatError("the server's answer is not valid JSON");
  }
}

Json tryParse(const QByteArray& utf8) {
  if (nestedTooDeep(utf8)) return Json(Json::value_t::discarded);
  return Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
}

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
