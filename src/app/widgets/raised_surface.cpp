/*
 * Draws the shadow into a transparent image of the widget's size, blurs it there, then lays the
 * surface and any tint over it.
 */
#include "app/widgets/raised_surface.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "app/util/image_blur.h"
#include "app/widgets/theme_colors.h"

void RaisedSurface::paint(QPainter& p, const QSize& widget, const QRectF& rect, double radius, double tint) const {
  const ThemeColors& theme = ThemeColors::current();
  QImage shadow(widget, QImage::Format_ARGB32_Premultiplied);
  shadow.fill(Qt::transparent);
  {
    // Scoped so that painting has ended before the blur works on the image.
    QPainter sp(&shadow);
    sp.setRenderHint(QPainter::Antialiasing);
    sp.setPen(Qt::NoPen);
    sp.setBrush(QColor(0, 0, 0, qRound(shadowAlpha * 255)));
    sp.drawRoundedRect(rect.translated(0, shadowOffsetY), radius, radius);
  }
  gaussianBlur(shadow, shadowSigma);
  p.drawImage(0, 0, shadow);

  // A theme without the container colour falls back to its plain surface.
  const QColor base = theme.surfaceContainerHighest.isValid() ? theme.surfaceContainerHighest : theme.surface;
  QPainterPath shape;
  shape.addRoundedRect(rect, radius, radius);
  p.fillPath(shape, withAlpha(base, opacity));
  if (tint > 0) p.fillPath(shape, withAlpha(theme.onSurface, tint));
}
