#pragma once

// The text scale of the whole window: the system's text size relative to the usual one,
// kept between 1.0 and 1.5.
namespace TextScale {
inline constexpr double kMin = 1.0;
inline constexpr double kMax = 1.5;

double clamp(double scale);
// The system's text scale as the desktop reports it (its logical DPI over 96), or the
// one set for tests, before clamping.
double system();
void setSystemForTesting(double scale);
// The clamped scale the window uses.
double current();
}  // namespace TextScale
