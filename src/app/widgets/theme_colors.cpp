/*
 * Keeps the one process-wide set of widget colours and builds such sets from app themes. Replacing
 * the current set only assigns it and repaints nothing; callers of current() hold a reference, so
 * they see the new values at their next read.
 */
#include "app/widgets/theme_colors.h"

#include "app/models/builtin_appearances.h"
#include "app/util/theme_data.h"

namespace {
// Built on first use, so the dark default is in place even before setCurrent has run.
ThemeColors& slot() {
  static ThemeColors colors = ThemeColors::defaultDark();
  return colors;
}
}  // namespace

const ThemeColors& ThemeColors::current() { return slot(); }
void ThemeColors::setCurrent(const ThemeColors& colors) { slot() = colors; }

ThemeColors ThemeColors::defaultDark() {
  return fromTheme(ThemeData::fromAppearance(*builtinById(QStringLiteral("charcoal"))));
}

ThemeColors ThemeColors::defaultLight() {
  return fromTheme(ThemeData::fromAppearance(*builtinById(QStringLiteral("paper"))));
}

QColor withAlpha(QColor color, double alpha) {
  // Replaces the alpha rather than multiplying it; the colour is a by-value copy, so the caller's
  // stays as it was.
  color.setAlphaF(float(alpha));
  return color;
}

ThemeColors ThemeColors::fromTheme(const ThemeData& theme) {
  const ColorScheme& s = theme.colors;
  ThemeColors c;
  c.dark = theme.brightness == Brightness::dark;
  c.primary = s.primary;
  c.onPrimary = s.onPrimary;
  c.secondary = s.secondary;
  c.secondaryContainer = s.secondaryContainer;
  c.surface = s.surface;
  c.onSurface = s.onSurface;
  c.onSurfaceVariant = s.onSurfaceVariant;
  c.surfaceContainerHighest = s.surfaceContainerHighest;
  c.outline = s.outline;
  c.error = s.error;
  c.onError = s.onError;
  c.errorContainer = s.errorContainer;
  c.onErrorContainer = s.onErrorContainer;
  c.radius = theme.radius;
  return c;
}
