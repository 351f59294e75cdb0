#pragma once

#include <QRectF>
#include <QSize>

class QPainter;

// How a raised chip or pill stands off the page: its drop shadow and its surface.
struct RaisedSurface {
  double shadowAlpha = 0.22;  // black
  double shadowOffsetY = 3;
  double shadowSigma = 3;
  double opacity = 0.94;  // of the surface-container-highest colour

  // Paints, on a widget of `widget` size, the shadow and then the surface as a rounded
  // `rect`, tinted with the text colour at `tint` (pressed or hovered).
  void paint(QPainter& p, const QSize& widget, const QRectF& rect, double radius, double tint) const;
};
