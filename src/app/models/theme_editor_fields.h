#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include "app/models/appearance_spec.h"

// The fields the theme editor offers of an appearance: its font rows with their
// choices, its slider rows with their ranges and value texts, and its colour rows.
class ThemeEditorFields {
 public:
  ThemeEditorFields() = delete;

  enum class Font { content, heading, code, chrome };
  enum class Slider { scale, lineHeight, paragraphSpacing, noteWidth, letterSpacing, radius };
  enum class Color { background, surface, surfaceElevated, primary, accent, foreground, muted, outline };

  struct Choice {
    QString key;
    QString label;
  };
  struct Range {
    double min;
    double max;
  };

  static QString label(Font font);
  static const QList<Choice>& choices(Font font);
  static QString value(const AppearanceSpec& spec, Font font);
  // The key the row's drop-down shows: the appearance's when it is a choice of the
  // row, else the row's first (the appearance is left as it is).
  static QString shownKey(const AppearanceSpec& spec, Font font);
  static AppearanceSpec with(const AppearanceSpec& spec, Font font, const QString& key);

  static QString label(Slider slider);
  static Range range(Slider slider);
  static double value(const AppearanceSpec& spec, Slider slider);
  // The value clamped into the row's range, as the slider shows it.
  static double shownValue(const AppearanceSpec& spec, Slider slider);
  // The value as the row writes it beside the slider, unclamped ("150%", "1.55", "720").
  static QString valueText(Slider slider, double value);
  static AppearanceSpec with(const AppearanceSpec& spec, Slider slider, double value);

  static QString label(Color color);
  static QColor value(const AppearanceSpec& spec, Color color);
  static AppearanceSpec with(const AppearanceSpec& spec, Color color, const QColor& value);

  static const QList<Font>& typographyFonts();    // Text, Headings, Code
  static const QList<Slider>& typographySliders();  // Text size to Spacing
  static const QList<Color>& colors();             // in the rows' order
};
