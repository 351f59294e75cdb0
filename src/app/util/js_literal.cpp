/*
 * Builds the quoted text in one pass over the UTF-16 units, with short escapes for the common
 * cases and four-digit escapes for other units that can't stand as they are.
 */
#include "app/util/js_literal.h"

namespace {

// Writes four hex digits from the top down, so 0x2028 takes shifts 12, 8, 4, 0 and gives 2, 0, 2,
// 8.
void appendEscape(QString& out, char16_t unit) {
  static const char digits[] = "0123456789abcdef";
  out += QLatin1String("\\u");
  for (int shift = 12; shift >= 0; shift -= 4) out += QLatin1Char(digits[(unit >> shift) & 0xF]);
}

}  // namespace

QString jsStringLiteral(const QString& text) {
  QString out;
  out.reserve(text.size() + 2);
  out += QLatin1Char('"');
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    switch (c) {
      case u'"': out += QLatin1String("\\\""); continue;
      case u'\\': out += QLatin1String("\\\\"); continue;
      case u'\n': out += QLatin1String("\\n"); continue;
      case u'\r': out += QLatin1String("\\r"); continue;
      case u'\t': out += QLatin1String("\\t"); continue;
      case u'\b': out += QLatin1String("\\b"); continue;
      case u'\f': out += QLatin1String("\\f"); continue;
      default: break;
    }
    if (c < 0x20 || c == 0x2028 || c == 0x2029) {
      appendEscape(out, c);
    } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      out += text[i];
      // The increment skips the low half, which would otherwise be met alone and escaped.
      out += text[++i];
    } else if (QChar::isSurrogate(c)) {
      appendEscape(out, c);
    } else {
      out += text[i];
    }
  }
  out += QLatin1Char('"');
  return out;
}
