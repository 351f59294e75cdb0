/*
 * Derives the text scale from the primary screen's logical DPI, unless a test value replaces it,
 * and bounds it for the window.
 */
#include "app/util/text_scale.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtGlobal>
#include <optional>

namespace {
std::optional<double>& forTesting() {
  static std::optional<double> value;
  return value;
}
}  // namespace

namespace TextScale {

double clamp(double scale) { return qBound(kMin, scale, kMax); }

double system() {
  if (forTesting()) return *forTesting();
  const QScreen* screen = QGuiApplication::primaryScreen();
  // 120 DPI gives 1.25; without a screen the scale is 1.0.
  return screen ? screen->logicalDotsPerInchY() / 96.0 : 1.0;
}

void setSystemForTesting(double scale) { forTesting() = scale; }

double current() { return clamp(system()); }

}  // namespace TextScale
