/*
 * Draws a rounded pill with a tag icon and, for a count above zero, the number beside it. The
 * stored count sets the padding, and the padding and the number's width set the pill's size;
 * layout, painting and hit testing work from that size. The widget is larger than the pill by the
 * shadow margin on each side, and a click in that margin does not press the button.
 */
#include "app/widgets/tag_pill_fab.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "app/widgets/icon_painter.h"
#include "app/widgets/raised_surface.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"
#include "app/widgets/widgets_layout.h"

namespace {
QFont countFont() { return uiFont(13, 700); }
}  // namespace

TagPillFab::TagPillFab(int count, std::function<void()> onTap, QWidget* parent)
    : HoverButton(parent), _count(count) {
  setObjectName(QStringLiteral("tagPillFab"));
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Goes through the setter so that the accessible name is there from the start.
  setCount(count);
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
}

void TagPillFab::setCount(int count) {
  _count = count;
  setAccessibleName(count > 0 ? QStringLiteral("Tags: %1").arg(count) : QStringLiteral("Tags"));
  // The width depends on the number's digits and the size policy is fixed, so the layout has to
  // ask for sizeHint() again.
  updateGeometry();
  update();
}

QMargins TagPillFab::padding() const { return QMargins(11, 7, _count < 1 ? 11 : 12, 7); }

// With no tags the width is the icon plus 22 of padding; with 12 tags it is the icon, a gap of 4,
// the width of "12" and 23 of padding.
QSize TagPillFab::pillSize() const {
  const QMargins pad = padding();
  int w = WidgetsLayout::kTagPillIcon;
  int h = WidgetsLayout::kTagPillIcon;
  if (_count > 0) {
    const QFontMetrics fm(countFont());
    w += 4 + fm.horizontalAdvance(QString::number(_count));
    h = qMax(h, fm.height());
  }
  return QSize(w + pad.left() + pad.right(), h + pad.top() + pad.bottom());
}

QRect TagPillFab::pillRect() const {
  return QRect(QPoint(WidgetsLayout::kTagPillShadowMargin, WidgetsLayout::kTagPillShadowMargin), pillSize());
}

QSize TagPillFab::sizeHint() const {
  return pillSize() + QSize(2 * WidgetsLayout::kTagPillShadowMargin, 2 * WidgetsLayout::kTagPillShadowMargin);
}

bool TagPillFab::hitButton(const QPoint& pos) const {
  QPainterPath shape;
  shape.addRoundedRect(QRectF(pillRect()), WidgetsLayout::kTagPillRadius, WidgetsLayout::kTagPillRadius);
  return shape.contains(QPointF(pos));
}

void TagPillFab::paintEvent(QPaintEvent*) {
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF pill(pillRect());
  // Capped at half the height, where the ends are full half circles.
  const double radius = qMin(WidgetsLayout::kTagPillRadius, pill.height() / 2);

  // Elevation 6: a soft black shadow at 22 %, a little below the pill.
  RaisedSurface{}.paint(p, size(), pill, radius, isDown() ? 0.12 : (hovered() ? 0.08 : 0));

  const QMargins pad = padding();
  const double top = pill.top() + (pill.height() - WidgetsLayout::kTagPillIcon) / 2;
  paintIcon(p,
            QRectF(pill.left() + pad.left(), top, WidgetsLayout::kTagPillIcon, WidgetsLayout::kTagPillIcon),
            AppIcon::tag, theme.primary);
  if (_count > 0) {
    p.setFont(countFont());
    p.setPen(theme.onSurface);
    // The gap of 4 has to match the one in pillSize(), or the number drifts from its right
    // padding.
    const QRectF text(pill.left() + pad.left() + WidgetsLayout::kTagPillIcon + 4, pill.top(), pill.width(),
                      pill.height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QString::number(_count));
  }
}
