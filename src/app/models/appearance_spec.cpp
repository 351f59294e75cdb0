/*
 * Carries an appearance between its stored text, its value object and what rendering takes.
 * Reading starts in decode, which hands JSON to fromJson or looks up a bare id, and gaps are
 * filled from a built-in; writing runs through toJson and encode. For rendering, noteStyle adapts
 * a text style and toEditorPayload makes texts for the editor page, both from the raw stored
 * numbers, which reading does not limit to a range. No method changes the object: copyWith and
 * asCustom return new ones.
 */
#include "app/models/appearance_spec.h"

#include <algorithm>
#include <cmath>

#include "app/models/builtin_appearances.h"
#include "app/models/text_style.h"
#include "app/util/appearance_fonts.h"
#include "app/util/json_text.h"
#include "app/util/theme_data.h"

AppearanceSpec::AppearanceSpec(QString id, QString name, Brightness brightness,
                               AppearanceColors colors, QString chromeFont, QString contentFont,
                               QString headingFont, QString codeFont, double scale,
                               double lineHeight, double paragraphSpacing, double noteWidth,
                               double letterSpacing, double radius)
    : _id(std::move(id)),
      _name(std::move(name)),
      _brightness(brightness),
      _colors(std::move(colors)),
      _chromeFont(std::move(chromeFont)),
      _contentFont(std::move(contentFont)),
      _headingFont(std::move(headingFont)),
      _codeFont(std::move(codeFont)),
      _scale(scale),
      _lineHeight(lineHeight),
      _paragraphSpacing(paragraphSpacing),
      _noteWidth(noteWidth),
      _letterSpacing(letterSpacing),
      _radius(radius) {}

AppearanceSpec AppearanceSpec::copyWith(const Changes& c) const {
  return AppearanceSpec(c.id.value_or(_id), c.name.value_or(_name), c.brightness.value_or(_brightness),
                        c.colors.value_or(_colors), c.chromeFont.value_or(_chromeFont),
                        c.contentFont.value_or(_contentFont), c.headingFont.value_or(_headingFont),
                        c.codeFont.value_or(_codeFont), c.scale.value_or(_scale),
                        c.lineHeight.value_or(_lineHeight),
                        c.paragraphSpacing.value_or(_paragraphSpacing),
                        c.noteWidth.value_or(_noteWidth), c.letterSpacing.value_or(_letterSpacing),
                        c.radius.value_or(_radius));
}

// No built-in has the id "custom", so a copy made from "paper" and later read back with a key
// missing takes that key from charcoal, not from paper.
AppearanceSpec AppearanceSpec::asCustom() const {
  return copyWith({.id = QStringLiteral("custom"), .name = QStringLiteral("Custom")});
}

nlohmann::ordered_json AppearanceSpec::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = _id.toStdString();
  j["name"] = _name.toStdString();
  j["brightness"] = isDark() ? "dark" : "light";
  j["colors"] = _colors.toJson();
  j["chromeFont"] = _chromeFont.toStdString();
  j["contentFont"] = _contentFont.toStdString();
  j["headingFont"] = _headingFont.toStdString();
  j["codeFont"] = _codeFont.toStdString();
  // Stored as doubles so that whole numbers are written 720.0.
  j["scale"] = _scale;
  j["lineHeight"] = _lineHeight;
  j["paragraphSpacing"] = _paragraphSpacing;
  j["noteWidth"] = _noteWidth;
  j["letterSpacing"] = _letterSpacing;
  j["radius"] = _radius;
  return j;
}

QString AppearanceSpec::encode() const { return jsonDump(toJson()); }

AppearanceSpec AppearanceSpec::fromJson(const nlohmann::ordered_json& map) {
  static const nlohmann::ordered_json empty = nlohmann::ordered_json::object();
  // Anything but an object is read as an empty one, so each lookup below misses and the result is
  // charcoal.
  const nlohmann::ordered_json& m = map.is_object() ? map : empty;
  auto text = [&m](const char* key) -> std::optional<QString> {
    const auto it = m.find(key);
    return it == m.end() ? std::nullopt : jsonText(*it);
  };
  // Whole numbers count too: 720 reads as 720.0, while the text "720" gives the fallback. No range
  // is applied here.
  auto number = [&m](const char* key, double otherwise) {
    const auto it = m.find(key);
    return it != m.end() && it->is_number() ? it->get<double>() : otherwise;
  };

  const QString id = text("id").value_or(QStringLiteral("charcoal"));
  // base may refer into builtin, so builtin has to live until the return. An unknown id is kept
  // but takes charcoal's values: {"id":"mine","scale":1.2} gives id "mine", name "Custom", dark,
  // scale 1.2 and the rest from charcoal.
  const std::optional<AppearanceSpec> builtin = builtinById(id);
  const AppearanceSpec& base = builtin ? *builtin : defaultAppearance();

  const auto colorsIt = m.find("colors");
  const AppearanceColors colors =
      colorsIt != m.end() && colorsIt->is_object() ? AppearanceColors::fromJson(&*colorsIt, base._colors)
                                                   : base._colors;
  const std::optional<QString> brightnessText = text("brightness");
  // A brightness text other than "light" or "dark" leaves this starting value; for the id "paper"
  // that is light.
  Brightness brightness = builtin ? builtin->_brightness : Brightness::dark;
  if (brightnessText == QLatin1String("light")) brightness = Brightness::light;
  if (brightnessText == QLatin1String("dark")) brightness = Brightness::dark;
  const QString name = text("name").value_or(builtin ? builtin->_name : QStringLiteral("Custom"));

  return AppearanceSpec(id, name, brightness, colors, text("chromeFont").value_or(base._chromeFont),
                        text("contentFont").value_or(base._contentFont),
                        text("headingFont").value_or(base._headingFont),
                        text("codeFont").value_or(base._codeFont), number("scale", base._scale),
                        number("lineHeight", base._lineHeight),
                        number("paragraphSpacing", base._paragraphSpacing),
                        number("noteWidth", base._noteWidth),
                        number("letterSpacing", base._letterSpacing), number("radius", base._radius));
}

AppearanceSpec AppearanceSpec::decode(const QString& text) {
  const QString trimmed = text.trimmed();
  // JSON that fails to parse falls through to the older form; its part before the first "|" starts
  // with a brace, matches no built-in id and so gives charcoal. A bare "paper" works there too, as
  // section returns the whole text when it has no bar.
  if (trimmed.startsWith(QLatin1Char('{'))) {
    if (const auto parsed = jsonParse(trimmed); parsed && parsed->is_object()) return fromJson(*parsed);
  }
  // The older form: "<id>|…".
  return builtinById(trimmed.section(QLatin1Char('|'), 0, 0)).value_or(defaultAppearance());
}

std::optional<QString> AppearanceSpec::chromeFamily() const { return appFontFamily(_chromeFont); }

QString AppearanceSpec::resolvedHeadingFont() const {
  return _headingFont.isEmpty() || _headingFont == QLatin1String("body") ? _contentFont : _headingFont;
}

ThemeData AppearanceSpec::toThemeData() const { return ThemeData::fromAppearance(*this); }

TextStyle AppearanceSpec::noteStyle(const TextStyle& base) const {
  const std::optional<QString> family = appFontFamily(_contentFont);
  // 1.55 is the line height at which the base keeps its own height; others scale it in proportion.
  // Quill's 1.68 with a base that has no height gives 1.68 / 1.55 * 1.25, about 1.35.
  const double height = _lineHeight / 1.55 * base.height.value_or(1.25);
  // Zero leaves the base's spacing in place, so it cannot be used to cancel that spacing.
  const std::optional<double> spacing = _letterSpacing != 0 ? std::optional<double>(_letterSpacing)
                                                            : base.letterSpacing;
  // With the system font the style is built anew, as a copy of base would bring its family and
  // fallbacks along. A field added to TextStyle has to be copied here by hand; the path below gets
  // it with the copy.
  if (!family) {
    TextStyle s;
    s.inherit = false;
    s.color = base.color;
    s.backgroundColor = base.backgroundColor;
    s.fontSize = base.fontSize;
    s.fontWeight = base.fontWeight;
    s.italic = base.italic;
    s.underline = base.underline;
    s.strikeOut = base.strikeOut;
    s.height = height;
    s.letterSpacing = spacing;
    return s;
  }
  TextStyle s = base;
  s.fontFamily = family;
  s.fontFamilyFallback = appFontFallbacks(_contentFont);
  s.letterSpacing = spacing;
  s.height = height;
  return s;
}

nlohmann::ordered_json AppearanceSpec::toEditorPayload() const {
  // The limits here and below bind only the texts for the page; the object and its JSON keep the
  // raw values. A scale of 0.5 counts as 0.85, so the font size is 13.5 * 0.85 = 11.475, written
  // "11.5px".
  const double s = std::clamp(_scale, 0.85, 1.3);
  // QString::number writes a decimal point whatever the locale, which CSS needs.
  auto fixed = [](double v, int decimals) { return QString::number(v, 'f', decimals).toStdString(); };
  auto hex = [](const QColor& c) { return colorToHex(c).toStdString(); };
  nlohmann::ordered_json p = nlohmann::ordered_json::object();
  p["theme"] = isDark() ? "dark" : "light";
  p["background"] = hex(_colors.background());
  p["foreground"] = hex(_colors.foreground());
  p["primary"] = hex(_colors.primary());
  p["accent"] = hex(_colors.accent());
  p["muted"] = hex(_colors.muted());
  p["surface"] = hex(_colors.surface());
  p["outline"] = hex(_colors.outline());
  p["fontFamily"] = cssFontStack(_contentFont).toStdString();
  p["headingFontFamily"] = cssFontStack(resolvedHeadingFont()).toStdString();
  p["codeFontFamily"] = cssFontStack(_codeFont).toStdString();
  p["fontSize"] = fixed(13.5 * s, 1) + "px";
  p["lineHeight"] = fixed(std::clamp(_lineHeight, 1.25, 2.0), 2);
  p["paragraphSpacing"] = fixed(std::clamp(_paragraphSpacing, 0.2, 1.4), 2) + "em";
  // Rounded after the limit: 1200 gives "960px", 640.4 gives "640px".
  p["noteWidth"] = std::to_string(std::lround(std::clamp(_noteWidth, 520.0, 960.0))) + "px";
  p["letterSpacing"] = fixed(std::clamp(_letterSpacing, -0.6, 0.6), 2) + "px";
  return p;
}
