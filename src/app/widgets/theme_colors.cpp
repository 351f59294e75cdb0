#include "app/widgets/theme_colors.h"

#include "app/util/theme_data.h"

namespace {
ThemeColors& slot() {
  static ThemeColors colors = ThemeColors::defaultDark();
  return colors;
}
}  // namespace

const ThemeColors& ThemeColors::current() { return slot(); }
void ThemeColors::setCurrent(const ThemeColors& colors) { slot() = colors; }

ThemeColors ThemeColors::defaultDark() {
  ThemeColors c;
  c.dark = true;
  c.primary = QColor(0x5F, 0xA7, 0x77);
  c.onPrimary = QColor(0x06, 0x14, 0x0C);
  c.surface = QColor(0x1A, 0x1A, 0x1C);
  c.onSurface = QColor(0xEC, 0xEC, 0xEE);
  c.onSurfaceVariant = QColor(0x9A, 0x9C, 0xA0);
  c.surfaceContainerHighest = QColor(0x21, 0x21, 0x25);
  c.outline = QColor(0x2B, 0x2B, 0x30);
  c.error = QColor(0xFF, 0xB4, 0xAB);
  c.onError = QColor(0x69, 0x00, 0x05);
  return c;
}

ThemeColors ThemeColors::defaultLight() {
  ThemeColors c;
  c.dark = false;
  c.primary = QColor(0x2F, 0x7A, 0x4A);
  c.onPrimary = Qt::white;
  c.surface = Qt::white;
  c.onSurface = QColor(0x17, 0x18, 0x1A);
  c.onSurfaceVariant = QColor(0x5C, 0x5F, 0x62);
  c.surfaceContainerHighest = QColor(0xEC, 0xEC, 0xEE);
  c.outline = QColor(0xCB, 0xCB, 0xCF);
  c.error = QColor(0xBA, 0x1A, 0x1A);
  c.onError = Qt::white;
  return c;
}

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

ThemeColors ThemeColors::fromTheme(const ThemeData& theme) {
  const ColorScheme& s = theme.colors;
  ThemeColors c;
  c.dark = theme.brightness == Brightness::dark;
  c.primary = s.primary;
  c.onPrimary = s.onPrimary;
  c.surface = s.surface;
  c.onSurface = s.onSurface;
  c.onSurfaceVariant = s.onSurfaceVariant;
  c.surfaceContainerHighest = s.surfaceContainerHighest;
  c.outline = s.outline;
  c.error = s.error;
  c.onError = s.onError;
  c.radius = theme.radius;
  return c;
}
