#pragma once

#include <QFont>

// A font of the app's chrome family at a size in logical pixels (fractions kept),
// with a weight (100 … 900) and letter spacing in pixels.
QFont uiFont(double pixels, int weight = 400, double letterSpacing = 0);
