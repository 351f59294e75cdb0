#pragma once

#include <QColor>

struct ThemeData;

// The colour roles that the shared widgets paint with, named as in the app theme's
// colour scheme. `current()` is the app-wide value; the root sets it whenever the
// appearance changes and the widgets read it when they paint.
struct ThemeColors {
  bool dark = true;
  QColor primary, onPrimary;
  QColor secondary, secondaryContainer;
  QColor surface, onSurface, onSurfaceVariant;
  QColor surfaceContainerHighest;
  QColor outline;
  QColor error, onError;
  QColor errorContainer, onErrorContainer;  // invalid when the theme has none
  double radius = 7;  // corner radius of buttons and cards, already clamped

  // The muted text colour: on-surface-variant, or on-surface when the theme has none.
  QColor muted() const { return onSurfaceVariant.isValid() ? onSurfaceVariant : onSurface; }

  static const ThemeColors& current();
  static void setCurrent(const ThemeColors& colors);

  // The two looks the shared widgets are checked in: the default dark appearance
  // ("charcoal") and the first light one ("paper").
  static ThemeColors defaultDark();
  static ThemeColors defaultLight();
  // The roles of the app theme of an appearance.
  static ThemeColors fromTheme(const ThemeData& theme);
};

// A colour with its alpha replaced (0 … 1).
QColor withAlpha(QColor color, double alpha);
