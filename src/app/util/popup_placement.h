#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

// Where a pop-up card stands in a window of the given logical size. A rectangle anchor
// (the control that opened the menu) wins over a point anchor (a right-click); with
// neither the card is centred inside a 24-pixel margin.
struct PopupPlacement {
  QRectF card;
  // The corner the open animation scales from: top-left for point anchors, else centre.
  bool scaleFromTopLeft = false;
};

// The card moved (never resized, unless it is larger than the room) so that it lies
// wholly inside the window, 8 pixels from every edge: every pop-up card passes its
// resting place through this, so that no part of it (a menu's last row) is out of reach.
QRectF keepInWindow(const QRectF& card, const QSizeF& window);

PopupPlacement placePopup(const QSizeF& window, const QSizeF& card, const std::optional<QPointF>& anchor,
                          const std::optional<QRectF>& anchorRect);
