#pragma once

#include <QColor>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// "#" and six upper-case hexadecimal digits; alpha is never written.
QString colorToHex(const QColor& color);
// Reads "#RRGGBB", "RRGGBB" or the three-digit short form, blanks around allowed.
// Anything else (eight digits, signs, a "0x" prefix) is none.
std::optional<QColor> parseHexColor(const QString& text);

// The eight colours of an appearance. Immutable: changes are made with copyWith.
class AppearanceColors {
 public:
  struct Changes {
    std::optional<QColor> background = {};
    std::optional<QColor> surface = {};
    std::optional<QColor> surfaceElevated = {};
    std::optional<QColor> primary = {};
    std::optional<QColor> accent = {};
    std::optional<QColor> foreground = {};
    std::optional<QColor> muted = {};
    std::optional<QColor> outline = {};
  };

  AppearanceColors(QColor background, QColor surface, QColor surfaceElevated, QColor primary,
                   QColor accent, QColor foreground, QColor muted, QColor outline);

  const QColor& background() const { return _background; }
  const QColor& surface() const { return _surface; }
  const QColor& surfaceElevated() const { return _surfaceElevated; }
  const QColor& primary() const { return _primary; }
  const QColor& accent() const { return _accent; }
  const QColor& foreground() const { return _foreground; }
  const QColor& muted() const { return _muted; }
  const QColor& outline() const { return _outline; }

  AppearanceColors copyWith(const Changes& changes) const;

  nlohmann::ordered_json toJson() const;
  // `map` null or not an object gives the fallback; each colour that is missing or not
  // a colour text keeps the fallback's.
  static AppearanceColors fromJson(const nlohmann::ordered_json* map, const AppearanceColors& fallback);

 private:
  QColor _background, _surface, _surfaceElevated, _primary, _accent, _foreground, _muted, _outline;
};
