#pragma once

#include <QImage>

// A Gaussian blur approximated by three box blurs per axis, in place. Used for the
// frosted pop-up card and for painted drop shadows; cost is linear in the pixels,
// whatever the sigma.
void gaussianBlur(QImage& image, double sigma);

// The blur sigma of a shadow's blur radius, as the common UI toolkits convert it.
inline double blurRadiusToSigma(double radius) { return radius > 0 ? radius * 0.57735 + 0.5 : 0; }
