#include "app/widgets/ui_font.h"

#include <QGuiApplication>
#include <QScreen>

QFont uiFont(double pixels, int weight, double letterSpacing) {
  QFont f = QGuiApplication::font();
  // Point sizes keep fractional pixel sizes such as 11.5 that setPixelSize would round.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  f.setPointSizeF(pixels * 72.0 / dpi);
  f.setWeight(QFont::Weight(weight));
  if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return f;
}
