#pragma once

#include <QDir>
#include <QWidget>

#include "app/widgets/theme_colors.h"

// Offscreen pictures of the shared widgets, kept in the build folder for people to
// look at ("<build>/artefacts/shell/"); nothing compares them.
inline QString saveScreenshot(QWidget* widget, const QString& name) {
  const QString dir = qEnvironmentVariable("CORVEL_BIN_DIR") + QStringLiteral("/../artefacts/shell");
  QDir().mkpath(dir);
  const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
  widget->grab().save(path);
  return path;
}

// Runs `body` once with the light and once with the dark theme, restoring the dark one.
template <typename F>
void inBothThemes(F body) {
  ThemeColors::setCurrent(ThemeColors::defaultLight());
  body(QStringLiteral("light"));
  ThemeColors::setCurrent(ThemeColors::defaultDark());
  body(QStringLiteral("dark"));
}
