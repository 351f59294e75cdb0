/*
 * Filters what may be typed into a colour field and decides when its text must be replaced.
 */
#include "app/util/hex_color_field.h"

#include "app/models/appearance_colors.h"

bool HexColorField::acceptable(const QString& text) {
  if (text.size() > kMaxLength) return false;
  // Checks characters, not shape, so half-typed text passes.
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool ok = u == u'#' || (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
    if (!ok) return false;
  }
  return true;
}

std::optional<QString> HexColorField::rewrite(const QString& current, const QColor& color) {
  const QString hex = colorToHex(color);
  // Only the typed text is upper-cased, so a match relies on colorToHex giving upper-case digits.
  if (current.toUpper() == hex) return std::nullopt;
  return hex;
}
