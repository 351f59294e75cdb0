#include "app/util/popup_placement.h"

#include <algorithm>

namespace {
// Like clamp, but a range whose ends cross (a tiny window) keeps the lower bound.
double clampTo(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }
constexpr double kEdge = 8;
}  // namespace

QRectF keepInWindow(const QRectF& card, const QSizeF& window) {
  const double roomW = std::max(0.0, window.width() - 2 * kEdge);
  const double roomH = std::max(0.0, window.height() - 2 * kEdge);
  const QSizeF size(std::min(card.width(), roomW), std::min(card.height(), roomH));
  const double left = clampTo(card.left(), kEdge, kEdge + roomW - size.width());
  const double top = clampTo(card.top(), kEdge, kEdge + roomH - size.height());
  return QRectF(QPointF(left, top), size);
}

PopupPlacement placePopup(const QSizeF& window, const QSizeF& card, const std::optional<QPointF>& anchor,
                          const std::optional<QRectF>& anchorRect) {
  const double W = window.width();
  const double H = window.height();
  PopupPlacement out;
  out.scaleFromTopLeft = anchor.has_value();
  QPointF origin;
  if (anchorRect) {
    const QRectF& r = *anchorRect;
    if (r.center().x() > W / 2) {
      const double right = clampTo(W - r.right(), 8, W - 8);
      origin.setX(W - right - card.width());
    } else {
      origin.setX(clampTo(r.left(), 8, W - 8));
    }
    if (r.center().y() > H / 2) {
      const double bottom = clampTo(H - r.top(), 8, H - 8);
      origin.setY(H - bottom - card.height());
    } else {
      origin.setY(clampTo(r.bottom(), 8, H - 8));
    }
  } else if (anchor) {
    origin.setX(clampTo(anchor->x(), 8, std::max(8.0, W - 288)));
    origin.setY(clampTo(anchor->y(), 8, std::max(8.0, H - 220)));
  } else {
    const QSizeF fitted(std::min(card.width(), std::max(0.0, W - 48)), std::min(card.height(), std::max(0.0, H - 48)));
    out.card = QRectF(QPointF((W - fitted.width()) / 2, (H - fitted.height()) / 2), fitted);
    return out;
  }
  // The fixed limits above suit a short, narrow card; a taller or wider one is moved
  // further in, up from the bottom edge or left from the right one.
  out.card = keepInWindow(QRectF(origin, card), window);
  return out;
}
