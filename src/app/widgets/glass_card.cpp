/*
 * Paints a translucent rounded card and, inside a ModalLayer, a blurred piece of the layer's
 * snapshot under the fill. The blurred image is kept with the rectangle it was made for, so
 * repaints in the same place skip the blur, while a move or resize makes a new one. The free
 * functions wrap a widget in such a card and give the window rectangle of a widget.
 */
#include "app/widgets/glass_card.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <optional>

#include "app/util/image_blur.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/widgets_layout.h"

GlassCard::GlassCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("glassCard"));
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::ArrowCursor);
}

// The top byte is the opacity: 0xCC is 204 of 255, or 80 %, and 0xF2 about 95 %.
QColor GlassCard::fillColor(bool dark) { return QColor::fromRgba(dark ? 0xCC18181B : 0xF2F8F8FA); }
QColor GlassCard::borderColor(bool dark) { return QColor::fromRgba(dark ? 0x1FFFFFFF : 0x14000000); }
QColor GlassCard::dividerColor(bool dark) { return QColor::fromRgba(dark ? 0x14FFFFFF : 0x0F000000); }

void GlassCard::paintEvent(QPaintEvent*) {
  const bool dark = ThemeColors::current().dark;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(box, WidgetsLayout::kGlassRadius, WidgetsLayout::kGlassRadius);

  // The frosted part: the window behind the card, blurred once per resting rectangle.
  ModalLayer* layer = nullptr;
  for (QWidget* w = parentWidget(); w && !layer; w = w->parentWidget()) layer = qobject_cast<ModalLayer*>(w);
  if (layer && !layer->backdrop().isNull()) {
    const QImage& backdrop = layer->backdrop();
    const qreal dpr = backdrop.devicePixelRatio();
    const QRect inLayer(mapTo(layer, QPoint(0, 0)), size());
    if (inLayer != _blurredFor) {
      _blurredFor = inLayer;
      // A Gaussian reaches about three sigmas, so the crop is taken that much larger and the
      // margin cut off after blurring; otherwise the card's edges would blur without their
      // surroundings. At sigma 22 and pixel ratio 1, a card of 200 by 100 needs a crop of 332 by
      // 232.
      const int margin = int(WidgetsLayout::kGlassBlurSigma * 3);
      const QRect source = inLayer.adjusted(-margin, -margin, margin, margin);
      const QRect pixels(QPoint(int(source.x() * dpr), int(source.y() * dpr)), source.size() * dpr);
      QImage crop(pixels.size(), QImage::Format_ARGB32_Premultiplied);
      // Near the layer's border the crop reaches past the snapshot; those pixels keep this opaque
      // colour instead of undefined content.
      crop.fill(fillColor(dark).rgb());
      QPainter cp(&crop);
      cp.drawImage(QPoint(0, 0), backdrop, pixels);
      cp.end();
      gaussianBlur(crop, WidgetsLayout::kGlassBlurSigma * dpr);
      _blurred = crop.copy(QRect(QPoint(int(margin * dpr), int(margin * dpr)), inLayer.size() * dpr));
      _blurred.setDevicePixelRatio(dpr);
    }
    p.save();
    // The image is rectangular, so the clip keeps it within the rounded corners; restoring lifts
    // the clip before the border is drawn.
    p.setClipPath(shape);
    p.drawImage(QRectF(rect()), _blurred);
    p.restore();
  }
  p.setPen(QPen(borderColor(dark), 1));
  p.setBrush(fillColor(dark));
  p.drawPath(shape);
}

GlassCard* glassPopupCard(QWidget* context, QWidget* child) {
  auto* card = new GlassCard(context);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The layout makes the child a child of the card, so it is deleted with it.
  layout->addWidget(child);
  return card;
}

std::optional<QRect> anchorRectOf(const QWidget* widget) {
  // isVisible() is also false while a parent is hidden.
  if (!widget || !widget->isVisible() || widget->size().isEmpty()) return std::nullopt;
  return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}
