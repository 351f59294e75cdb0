/*
 * Takes a seed colour from sRGB through linear light and XYZ to L*C*h, keeps its hue and derives
 * palettes that differ in hue or chroma. Apart from the black shadow and scrim, each role asks one
 * palette for a tone, which goes back through fromLch and loses chroma until sRGB can show it.
 * relativeLuminance uses the same linear light, while lerpColor mixes the stored channel values
 * directly.
 */
#include "app/util/color_scheme.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The sRGB transfer curve and its inverse for channels from 0 to 1. Both are straight near black
// and meet at the same point: 0.04045 / 12.92 is about 0.0031308.
double toLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double fromLinear(double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

// D65 white.
constexpr double kXn = 0.95047, kYn = 1.0, kZn = 1.08883;

double labF(double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; }
// Tests the cube of t because labF switches on its input: both change branch at t = 6/29, whose
// cube is 216/24389.
double labFInv(double t) { return t * t * t > 216.0 / 24389 ? t * t * t : (116 * t - 16) / (24389.0 / 27); }

struct Lch {
  double l, c, h;  // h in degrees
};

Lch toLch(const QColor& color) {
  const double r = toLinear(color.redF()), g = toLinear(color.greenF()), b = toLinear(color.blueF());
  const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
  const double fx = labF(x / kXn), fy = labF(y / kYn), fz = labF(z / kZn);
  const double l = 116 * fy - 16, a = 500 * (fx - fy), bb = 200 * (fy - fz);
  double h = std::atan2(bb, a) * 180 / kPi;
  // atan2 gives -180 to 180 degrees, so -90 becomes 270 and hues stay non-negative.
  if (h < 0) h += 360;
  return {l, std::hypot(a, bb), h};
}

// The sRGB colour of an L*C*h value, or none when it falls outside the gamut.
std::optional<QColor> fromLch(double l, double c, double h) {
  const double a = c * std::cos(h * kPi / 180), bb = c * std::sin(h * kPi / 180);
  const double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - bb / 200;
  // L* 8 is where y reaches 216/24389, so this switches at the same point as labF.
  const double x = kXn * labFInv(fx), y = kYn * (l > 8 ? fy * fy * fy : l / (24389.0 / 27)),
               z = kZn * labFInv(fz);
  const double rgb[3] = {3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
                         -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
                         0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
  int out[3];
  for (int i = 0; i < 3; ++i) {
    // The small tolerance keeps matrix rounding from rejecting colours on the gamut's edge, such
    // as white; the clamp below then removes the excess.
    if (rgb[i] < -1e-4 || rgb[i] > 1 + 1e-4) return std::nullopt;
    out[i] = int(std::lround(std::clamp(fromLinear(std::clamp(rgb[i], 0.0, 1.0)), 0.0, 1.0) * 255));
  }
  return QColor(out[0], out[1], out[2]);
}

// One hue and chroma at any tone (L* 0 … 100); chroma is reduced until the colour fits.
struct TonalPalette {
  double hue, chroma;
  QColor tone(double t) const {
    if (t <= 0) return QColor(0, 0, 0);
    if (t >= 100) return QColor(255, 255, 255);
    if (auto c = fromLch(t, chroma, hue)) return *c;
    // Bisects for the highest chroma that fits. lo moves only to values that fit, so the colour
    // taken at the end is in gamut; 24 halvings of a chroma of 48 leave a gap below 0.00001.
    double lo = 0, hi = chroma;
    for (int i = 0; i < 24; ++i) {
      const double mid = (lo + hi) / 2;
      (fromLch(t, mid, hue) ? lo : hi) = mid;
    }
    return fromLch(t, lo, hue).value_or(QColor(0, 0, 0));
  }
};

}  // namespace

double relativeLuminance(const QColor& color) {
  return 0.2126 * toLinear(color.redF()) + 0.7152 * toLinear(color.greenF()) +
         0.0722 * toLinear(color.blueF());
}

QColor lerpColor(const QColor& a, const QColor& b, double t) {
  // Rounds to the nearest step, so halfway from 0 to 255 gives 128; a t outside 0 to 1
  // extrapolates and is then clamped.
  auto mix = [t](int x, int y) { return std::clamp(int(std::lround(x + (y - x) * t)), 0, 255); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                mix(a.alpha(), b.alpha()));
}

ColorScheme ColorScheme::fromSeed(const QColor& seed, Brightness brightness) {
  const Lch s = toLch(seed);
  // A dull seed still gives a vivid primary: chroma 20 is raised to 48, while 80 stays 80. The
  // seed's lightness is not used.
  const TonalPalette p{s.h, std::max(s.c, 48.0)};
  const TonalPalette sec{s.h, 16};
  // Wraps the turned hue, so 330 becomes 30.
  const TonalPalette ter{std::fmod(s.h + 60, 360), 24};
  const TonalPalette n{s.h, 4};
  const TonalPalette nv{s.h, 8};
  const TonalPalette err{40, 70};  // a red whatever the seed

  const bool dark = brightness == Brightness::dark;
  // Tone pairs: dark scheme first, light second.
  auto t = [dark](double d, double l) { return dark ? d : l; };
  ColorScheme c;
  c.brightness = brightness;
  // A main role and its "on" role lie 60 tones apart in either brightness: 80 against 20 in dark,
  // 40 against 100 in light.
  c.primary = p.tone(t(80, 40));
  c.onPrimary = p.tone(t(20, 100));
  c.primaryContainer = p.tone(t(30, 90));
  c.onPrimaryContainer = p.tone(t(90, 10));
  c.secondary = sec.tone(t(80, 40));
  c.onSecondary = sec.tone(t(20, 100));
  c.secondaryContainer = sec.tone(t(30, 90));
  c.onSecondaryContainer = sec.tone(t(90, 10));
  c.tertiary = ter.tone(t(80, 40));
  c.onTertiary = ter.tone(t(20, 100));
  c.tertiaryContainer = ter.tone(t(30, 90));
  c.onTertiaryContainer = ter.tone(t(90, 10));
  c.error = err.tone(t(80, 40));
  c.onError = err.tone(t(20, 100));
  c.errorContainer = err.tone(t(30, 90));
  c.onErrorContainer = err.tone(t(90, 10));
  c.surface = n.tone(t(6, 98));
  c.onSurface = n.tone(t(90, 10));
  c.onSurfaceVariant = nv.tone(t(80, 30));
  c.surfaceContainerLowest = n.tone(t(4, 100));
  c.surfaceContainerLow = n.tone(t(10, 96));
  c.surfaceContainer = n.tone(t(12, 94));
  c.surfaceContainerHigh = n.tone(t(17, 92));
  c.surfaceContainerHighest = n.tone(t(22, 90));
  c.outline = nv.tone(t(60, 50));
  c.outlineVariant = nv.tone(t(30, 80));
  c.inverseSurface = n.tone(t(90, 20));
  c.onInverseSurface = n.tone(t(20, 95));
  c.inversePrimary = p.tone(t(40, 80));
  c.shadow = QColor(0, 0, 0);
  c.scrim = QColor(0, 0, 0);
  return c;
}
