#pragma once

#include <QColor>

#include "app/models/appearance_spec.h"

// The colour roles of the app theme. fromSeed fills every role from tonal palettes of
// one seed colour (CIE L*C*h tones, in the manner of the common tonal-palette
// schemes); the appearance then replaces the roles it owns.
struct ColorScheme {
  Brightness brightness = Brightness::dark;
  QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
  QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
  QColor error, onError, errorContainer, onErrorContainer;
  QColor surface, onSurface, onSurfaceVariant;
  QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
      surfaceContainerHighest;
  QColor outline, outlineVariant;
  QColor inverseSurface, onInverseSurface, inversePrimary;
  QColor shadow, scrim;

  static ColorScheme fromSeed(const QColor& seed, Brightness brightness);
};

// WCAG relative luminance of an sRGB colour, 0 (black) … 1 (white).
double relativeLuminance(const QColor& color);
// Linear interpolation of each channel, t from 0 (a) to 1 (b).
QColor lerpColor(const QColor& a, const QColor& b, double t);
