/*
 * Paints a small picture of the app from plain rectangles, using only the colours and radius of
 * the given appearance. The static paint does all the drawing and leaves the painter's state as it
 * found it, so other widgets can use it inside their own painting; the widget itself just stores
 * an appearance and calls it. Positions are fixed pixel offsets, and only the list and editor
 * widths follow the box.
 */
#include "app/screens/settings/theme_preview.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// Relies on the caller having turned the pen off. The opacity multiplies the colour's own alpha:
// 0.5 at 0.55 becomes 0.275. Zero widths, which narrow boxes produce, draw nothing.
void bar(QPainter& p, double x, double y, double w, double h, double radius, QColor color, double opacity = 1) {
  if (w <= 0) return;
  color.setAlphaF(color.alphaF() * opacity);
  p.setBrush(color);
  p.drawRoundedRect(QRectF(x, y, w, h), radius, radius);
}

}  // namespace

ThemePreview::ThemePreview(AppearanceSpec appearance, int height, QWidget* parent)
    : QWidget(parent), _appearance(std::move(appearance)) {
  setObjectName(QStringLiteral("themePreview"));
  setFixedHeight(height);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ThemePreview::setAppearance(const AppearanceSpec& appearance) {
  _appearance = appearance;
  update();
}

// A radius of 0 gives 2, 5 stays 5, and 20 gives 8.
double ThemePreview::squareRadius(const AppearanceSpec& appearance) { return std::clamp(appearance.radius(), 2.0, 8.0); }

void ThemePreview::paint(QPainter& p, const QRectF& box, const AppearanceSpec& a) {
  const AppearanceColors& c = a.colors();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  QPainterPath clip;
  clip.addRoundedRect(box, 8, 8);
  // Intersecting keeps any clip the caller has set, such as a tile's rounded card. It is done
  // before the translate, while coordinates are still the caller's.
  p.setClipPath(clip, Qt::IntersectClip);
  p.fillRect(box, c.background());
  p.translate(box.topLeft());
  const double w = box.width(), h = box.height();

  // Sidebar.
  p.fillRect(QRectF(0, 0, 22, h), c.surface());
  // Each step adds the bar's height and a gap, putting the four bars at y = 10, 20, 28 and 36.
  double y = 10;
  bar(p, 5, y, 12, 3, 2, c.muted());
  y += 3 + 7;
  bar(p, 5, y, 9, 3, 2, c.primary());
  y += 3 + 5;
  bar(p, 5, y, 10.8, 3, 2, c.muted());
  y += 3 + 5;
  bar(p, 5, y, 6.6, 3, 2, c.muted());

  // Note list and editor share what is left, 5 to 6, around a 1 px line.
  const double rest = std::max(0.0, w - 22 - 1);
  // A box 243 wide leaves 220: the list gets 100, the line sits at x = 122, and the editor takes
  // 120 from x = 123.
  const double listW = rest * 5 / 11;
  const double listX = 22;
  for (int i = 0; i < 3; ++i) {
    const bool selected = i == 0;
    const double rowY = 10 + i * (16 + 5);
    const double rowX = listX + 5, rowW = std::max(0.0, listW - 10);
    p.save();
    // The text bars have fixed widths, so in a narrow list this clip is what keeps them inside the
    // row.
    p.setClipRect(QRectF(rowX, rowY, rowW, 16), Qt::IntersectClip);
    if (selected) {
      p.setBrush(c.surfaceElevated());
      p.drawRoundedRect(QRectF(rowX, rowY, rowW, 16), 3, 3);
      p.fillRect(QRectF(rowX, rowY, 2, 16), c.primary());
    }
    const double textX = rowX + 2 + 4;
    // Centres a block of two bars and their gap, 8 px high, in the 16 px row: the first row starts
    // at 10, so its bars are at 14 and 20.
    const double textY = rowY + (16 - (3 + 3 + 2)) / 2.0;
    bar(p, textX, textY, selected ? 36 : 28, 3, 1.5, selected ? c.foreground() : c.muted());
    bar(p, textX, textY + 3 + 3, 22, 2, 1, c.muted(), 0.55);
    p.restore();
  }
  p.fillRect(QRectF(listX + listW, 0, 1, h), c.outline());

  // Editor.
  const double edX = listX + listW + 1, edW = rest - listW;
  const double innerX = edX + 8, innerW = std::max(0.0, edW - 16);
  p.save();
  p.setClipRect(QRectF(edX, 0, edW, h), Qt::IntersectClip);
  y = 12;
  bar(p, innerX, y, std::min(48.0, innerW), 6, 2, c.foreground());
  y += 6 + 8;
  bar(p, innerX, y, innerW, 3, 1.5, c.muted(), 0.55);
  y += 3 + 4;
  bar(p, innerX, y, innerW, 3, 1.5, c.muted(), 0.4);
  y += 3 + 4;
  bar(p, innerX, y, std::min(64.0, innerW), 3, 1.5, c.muted(), 0.3);
  const double r = squareRadius(a);
  // Anchored to the editor's right and bottom edges, 8 and 10 px in, so it moves with the box
  // size.
  bar(p, edX + edW - 8 - 14, h - 10 - 14, 14, 14, r, c.primary());
  p.restore();
  p.restore();
}

void ThemePreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paint(p, QRectF(rect()), _appearance);
}
