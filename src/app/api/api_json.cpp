#include "app/api/api_json.h"

#include <QString>
#include <QUtf8StringView>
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

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hexValue(const char* p) {
  int v = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = p[i];
    v = v * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return v;
}

// Escapes of half a surrogate pair name no character: U+FFFD stands in for them.
QByteArray withoutLoneSurrogates(const QByteArray& text) {
  QByteArray out;
  out.reserve(text.size());
  const char* p = text.constData();
  const char* const end = p + text.size();
  auto escapeAt = [end](const char* q) {
    return end - q >= 6 && q[0] == '\\' && q[1] == 'u' && isHex(q[2]) && isHex(q[3]) && isHex(q[4]) && isHex(q[5]);
  };
  while (p < end) {
    if (*p != '\\' || end - p < 2) {
      out.append(*p++);
      continue;
    }
    if (!escapeAt(p)) {  // another escape: both characters as they are
      out.append(p, 2);
      p += 2;
      continue;
    }
    const int unit = hexValue(p + 2);
    if (unit >= 0xD800 && unit <= 0xDBFF && escapeAt(p + 6)) {
      const int next = hexValue(p + 8);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.append(p, 12);
        p += 12;
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF)
      out.append("\\uFFFD");
    else
      out.append(p, 6);
    p += 6;
  }
  return out;
}

// The text as its sender meant it: bytes that are not UTF-8, and escapes of unpaired
// surrogates, become U+FFFD, as any text decoder reads them.
QByteArray repaired(const QByteArray& text) {
  QByteArray out = QUtf8StringView(text).isValidUtf8() ? text : QString::fromUtf8(text).toUtf8();
  if (out.contains("\\u")) out = withoutLoneSurrogates(out);
  return out;
}

Json parseStrict(const QByteArray& utf8) { return Json::parse(utf8.constBegin(), utf8.constEnd()); }

}  // namespace

namespace ApiJson {

Json parse(const QByteArray& utf8) {
  if (nestedTooDeep(utf8)) throw FormatError("the server's answer is nested too deeply");
  try {
    return parseStrict(utf8);
  } catch (const Json::exception&) {
  }
  // One broken character must not cost the whole answer (a page of notes).
  const QByteArray fixed = repaired(utf8);
  try {
    if (fixed != utf8) return parseStrict(fixed);
  } catch (const Json::exception&) {
  }
  throw FormatError("the server's answer is not valid JSON");
}

Json tryParse(const QByteArray& utf8) {
  if (nestedTooDeep(utf8)) return Json(Json::value_t::discarded);
  Json out = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
  if (!out.is_discarded()) return out;
  const QByteArray fixed = repaired(utf8);
  return fixed == utf8 ? out : Json::parse(fixed.constBegin(), fixed.constEnd(), nullptr, false);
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
