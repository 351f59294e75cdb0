#pragma once

#include <QColor>
#include <QString>
#include <optional>

// The rules of a colour's hexadecimal text field: what may be typed, and when a colour
// picked elsewhere rewrites what is there.
class HexColorField {
 public:
  HexColorField() = delete;

  static constexpr int kMaxLength = 7;
  // Only "#", 0-9, a-f and A-F, at most seven characters.
  static bool acceptable(const QString& text);
  // The text the field should show for `color`, or none when its current text already
  // names that colour (in any case, so a lower-case entry is left as typed).
  static std::optional<QString> rewrite(const QString& current, const QColor& color);
};
