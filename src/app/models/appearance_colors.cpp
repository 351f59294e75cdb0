/*
 * Turns colours into texts and back, and reads or writes the eight colours of an appearance as a
 * JSON object. Writing goes through colorToHex and reading through parseHexColor, so fromJson gets
 * back the red, green and blue that toJson wrote. A colour that cannot be read is replaced singly
 * from the fallback, so one damaged entry does not cost the others.
 */
#include "app/models/appearance_colors.h"

#include "app/util/json_text.h"

// Each channel is padded to two digits, without which the six-digit form would break: 10, 200, 255
// gives "#0AC8FF".
QString colorToHex(const QColor& color) {
  return QStringLiteral("#%1%2%3")
      .arg(color.red(), 2, 16, QLatin1Char('0'))
      .arg(color.green(), 2, 16, QLatin1Char('0'))
      .arg(color.blue(), 2, 16, QLatin1Char('0'))
      .toUpper();
}

std::optional<QColor> parseHexColor(const QString& text) {
  QString s = text.trimmed();
  if (s.startsWith(QLatin1Char('#'))) s.remove(0, 1);
  // The short form doubles each digit: "5fa" becomes "55ffaa".
  if (s.size() == 3) {
    QString doubled;
    for (const QChar c : s) doubled += QString(2, c);
    s = doubled;
  }
  if (s.size() != 6) return std::nullopt;
  uint rgb = 0;
  for (const QChar c : s) {
    const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
    if (digit < 0) return std::nullopt;
    // Six digits fill 24 bits, so uint cannot overflow; "1A" runs 1, then 1 * 16 + 10 = 26.
    rgb = rgb * 16 + uint(digit);
  }
  return QColor::fromRgb(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

AppearanceColors::AppearanceColors(QColor background, QColor surface, QColor surfaceElevated,
                                   QColor primary, QColor accent, QColor foreground, QColor muted,
                                   QColor outline)
    : _background(background),
      _surface(surface),
      _surfaceElevated(surfaceElevated),
      _primary(primary),
      _accent(accent),
      _foreground(foreground),
      _muted(muted),
      _outline(outline) {}

AppearanceColors AppearanceColors::copyWith(const Changes& c) const {
  return AppearanceColors(c.background.value_or(_background), c.surface.value_or(_surface),
                          c.surfaceElevated.value_or(_surfaceElevated), c.primary.value_or(_primary),
                          c.accent.value_or(_accent), c.foreground.value_or(_foreground),
                          c.muted.value_or(_muted), c.outline.value_or(_outline));
}

nlohmann::ordered_json AppearanceColors::toJson() const {
  auto hex = [](const QColor& c) { return colorToHex(c).toStdString(); };
  // ordered_json keeps the order of insertion, and AppearanceSpec::encode() carries that order
  // into the compared text, so moving a line here makes equal colours encode differently from
  // texts stored before.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["background"] = hex(_background);
  j["surface"] = hex(_surface);
  j["surfaceElevated"] = hex(_surfaceElevated);
  j["primary"] = hex(_primary);
  j["accent"] = hex(_accent);
  j["foreground"] = hex(_foreground);
  j["muted"] = hex(_muted);
  j["outline"] = hex(_outline);
  return j;
}

AppearanceColors AppearanceColors::fromJson(const nlohmann::ordered_json* map,
                                            const AppearanceColors& fallback) {
  if (!map || !map->is_object()) return fallback;
  auto read = [map](const char* key, const QColor& otherwise) {
    const auto it = map->find(key);
    // A missing key becomes an empty text, which fails the six-digit test and so ends at the
    // fallback like a bad text.
    const QString text = it == map->end() ? QString() : jsonText(*it).value_or(QString());
    return parseHexColor(text).value_or(otherwise);
  };
  return AppearanceColors(read("background", fallback._background), read("surface", fallback._surface),
                          read("surfaceElevated", fallback._surfaceElevated),
                          read("primary", fallback._primary), read("accent", fallback._accent),
                          read("foreground", fallback._foreground), read("muted", fallback._muted),
                          read("outline", fallback._outline));
}
