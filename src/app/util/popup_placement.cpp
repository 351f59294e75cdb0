#include "app/util/popup_placement.h"

#include <algorithm>

namespace {
// Like clamp, but a range whose ends cross (a tiny window) keeps the lower bound.
double clampTo(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }
}  // namespace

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
  out.card = QRectF(origin, card);
  return out;
}
