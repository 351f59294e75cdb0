/*
 * Ties each row of the theme editor to its part of an AppearanceSpec: label, choices or range,
 * reading and writing. value() reads the field as it is, shownKey() and shownValue() fit it to
 * what the control can display, and with() returns a changed copy, leaving the given spec alone.
 * The switches have a case for each enumerator; the return after each one serves only values
 * outside the enum. Lists are built once as function statics and handed out by reference.
 */
#include "app/models/theme_editor_fields.h"

#include <algorithm>
#include <cmath>

using F = ThemeEditorFields;

QString F::label(Font font) {
  switch (font) {
    case Font::content: return QStringLiteral("Text");
    case Font::heading: return QStringLiteral("Headings");
    case Font::code: return QStringLiteral("Code");
    case Font::chrome: return QStringLiteral("UI font");
  }
  return {};
}

// The order matters: shownKey() falls back to a row's first entry, so no list may be empty. The
// keys are what with() writes into the appearance, the labels are only for display.
const QList<F::Choice>& F::choices(Font font) {
  static const QList<Choice> content = {{"system", "System"}, {"rounded", "Rounded"}, {"serif", "Georgia"},
                                        {"palatino", "Palatino"}, {"mono", "Mono"}};
  // Only headings offer "body", the choice to follow the text font.
  static const QList<Choice> heading = {{"body", "Same as text"}, {"system", "System"},   {"rounded", "Rounded"},
                                        {"serif", "Georgia"},     {"palatino", "Palatino"}, {"mono", "Mono"}};
  static const QList<Choice> code = {{"mono", "JetBrains Mono"}, {"menlo", "Menlo"}, {"system", "System"}};
  static const QList<Choice> chrome = {{"system", "System"}, {"serif", "Georgia"}, {"mono", "Mono"}};
  switch (font) {
    case Font::content: return content;
    case Font::heading: return heading;
    case Font::code: return code;
    case Font::chrome: return chrome;
  }
  // A reference needs a list that outlives the call, so the fallback is a real one rather than an
  // empty temporary.
  return content;
}

QString F::value(const AppearanceSpec& spec, Font font) {
  switch (font) {
    case Font::content: return spec.contentFont();
    case Font::heading: return spec.headingFont();
    case Font::code: return spec.codeFont();
    case Font::chrome: return spec.chromeFont();
  }
  return {};
}

// A code font of "serif" is not among the code row's choices, so that row shows "mono" while
// value() still returns "serif".
QString F::shownKey(const AppearanceSpec& spec, Font font) {
  const QString key = value(spec, font);
  const QList<Choice>& list = choices(font);
  for (const Choice& c : list)
    if (c.key == key) return key;
  return list.first().key;
}

// Sets just this row's member in the changes. The key is not checked against choices(); shownKey()
// copes with a foreign one when it is displayed.
AppearanceSpec F::with(const AppearanceSpec& spec, Font font, const QString& key) {
  AppearanceSpec::Changes c;
  switch (font) {
    case Font::content: c.contentFont = key; break;
    case Font::heading: c.headingFont = key; break;
    case Font::code: c.codeFont = key; break;
    case Font::chrome: c.chromeFont = key; break;
  }
  return spec.copyWith(c);
}

QString F::label(Slider slider) {
  switch (slider) {
    case Slider::scale: return QStringLiteral("Text size");
    case Slider::lineHeight: return QStringLiteral("Line height");
    case Slider::paragraphSpacing: return QStringLiteral("Paragraph");
    case Slider::noteWidth: return QStringLiteral("Note width");
    case Slider::letterSpacing: return QStringLiteral("Spacing");
    case Slider::radius: return QStringLiteral("Corner radius");
  }
  return {};
}

// The units differ by row: scale is a factor that valueText() writes as 85% to 130%, while note
// width and radius are written as whole numbers. shownValue() passes these bounds to std::clamp,
// so min must not exceed max.
F::Range F::range(Slider slider) {
  switch (slider) {
    case Slider::scale: return {0.85, 1.3};
    case Slider::lineHeight: return {1.25, 1.95};
    case Slider::paragraphSpacing: return {0.25, 1.2};
    case Slider::noteWidth: return {560, 920};
    case Slider::letterSpacing: return {-0.4, 0.5};
    case Slider::radius: return {2, 20};
  }
  return {0, 1};
}

// Returns the appearance's value even when it lies outside range(); shownValue() is the clamped
// reading.
double F::value(const AppearanceSpec& spec, Slider slider) {
  switch (slider) {
    case Slider::scale: return spec.scale();
    case Slider::lineHeight: return spec.lineHeight();
    case Slider::paragraphSpacing: return spec.paragraphSpacing();
    case Slider::noteWidth: return spec.noteWidth();
    case Slider::letterSpacing: return spec.letterSpacing();
    case Slider::radius: return spec.radius();
  }
  return 0;
}

double F::shownValue(const AppearanceSpec& spec, Slider slider) {
  const Range r = range(slider);
  // A scale of 1.5 puts the slider at 1.3, its end, though valueText() given the unclamped 1.5
  // still writes "150%".
  return std::clamp(value(spec, slider), r.min, r.max);
}

QString F::valueText(Slider slider, double value) {
  switch (slider) {
    // Rounded rather than cut off: 1.15 * 100 comes out just below 115 in floating point and would
    // otherwise read "114%".
    case Slider::scale: return QString::number(std::lround(value * 100)) + QLatin1Char('%');
    case Slider::noteWidth:
    // Both are written without decimals, so 719.6 reads "720".
    case Slider::radius: return QString::number(std::lround(value));
    case Slider::lineHeight:
    case Slider::paragraphSpacing:
    case Slider::letterSpacing: {
      // "-0.00" reads as a change of sign that is not there.
      QString text = QString::number(value, 'f', 2);
      // A value of -0.004 prints as "-0.00" and is corrected here; -0.01 keeps its sign. Letter
      // spacing is the row whose range crosses zero.
      if (text == QLatin1String("-0.00")) text = QStringLiteral("0.00");
      return text;
    }
  }
  return {};
}

// Stores the value as given, without clamping it to range().
AppearanceSpec F::with(const AppearanceSpec& spec, Slider slider, double value) {
  AppearanceSpec::Changes c;
  switch (slider) {
    case Slider::scale: c.scale = value; break;
    case Slider::lineHeight: c.lineHeight = value; break;
    case Slider::paragraphSpacing: c.paragraphSpacing = value; break;
    case Slider::noteWidth: c.noteWidth = value; break;
    case Slider::letterSpacing: c.letterSpacing = value; break;
    case Slider::radius: c.radius = value; break;
  }
  return spec.copyWith(c);
}

QString F::label(Color color) {
  switch (color) {
    case Color::background: return QStringLiteral("Background");
    case Color::surface: return QStringLiteral("Surface");
    case Color::surfaceElevated: return QStringLiteral("Elevated");
    case Color::primary: return QStringLiteral("Primary");
    case Color::accent: return QStringLiteral("Accent");
    case Color::foreground: return QStringLiteral("Text");
    case Color::muted: return QStringLiteral("Muted");
    case Color::outline: return QStringLiteral("Lines");
  }
  return {};
}

// Colours sit one level deeper than fonts and sliders, in the spec's AppearanceColors.
QColor F::value(const AppearanceSpec& spec, Color color) {
  const AppearanceColors& c = spec.colors();
  switch (color) {
    case Color::background: return c.background();
    case Color::surface: return c.surface();
    case Color::surfaceElevated: return c.surfaceElevated();
    case Color::primary: return c.primary();
    case Color::accent: return c.accent();
    case Color::foreground: return c.foreground();
    case Color::muted: return c.muted();
    case Color::outline: return c.outline();
  }
  return {};
}

// Works in two steps because the colours are nested: first a copy of the palette with one colour
// changed, then a copy of the spec holding that palette.
AppearanceSpec F::with(const AppearanceSpec& spec, Color color, const QColor& value) {
  AppearanceColors::Changes c;
  switch (color) {
    case Color::background: c.background = value; break;
    case Color::surface: c.surface = value; break;
    case Color::surfaceElevated: c.surfaceElevated = value; break;
    case Color::primary: c.primary = value; break;
    case Color::accent: c.accent = value; break;
    case Color::foreground: c.foreground = value; break;
    case Color::muted: c.muted = value; break;
    case Color::outline: c.outline = value; break;
  }
  AppearanceSpec::Changes s;
  // Starting from the spec's own colours carries the other ones over; the palette is replaced as a
  // whole.
  s.colors = spec.colors().copyWith(c);
  return spec.copyWith(s);
}

// Leaves out Font::chrome, which the functions above serve all the same.
const QList<F::Font>& F::typographyFonts() {
  static const QList<Font> list = {Font::content, Font::heading, Font::code};
  return list;
}

// Leaves out Slider::radius, which has a label, range and value like the others.
const QList<F::Slider>& F::typographySliders() {
  static const QList<Slider> list = {Slider::scale, Slider::lineHeight, Slider::paragraphSpacing, Slider::noteWidth,
                                     Slider::letterSpacing};
  return list;
}

// Holds each enumerator of Color. A new colour needs an entry here as well as a case in label(),
// value() and with().
const QList<F::Color>& F::colors() {
  static const QList<Color> list = {Color::background, Color::surface, Color::surfaceElevated, Color::primary,
                                    Color::accent,     Color::foreground, Color::muted, Color::outline};
  return list;
}
