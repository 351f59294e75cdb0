#include "app/widgets/toggle_box.h"

#include <QPainter>
#include <QPainterPath>

#include "app/util/theme_data.h"
#include "app/widgets/theme_colors.h"

ToggleBox::ToggleBox(Kind kind, const QString& text, QWidget* parent) : QCheckBox(text, parent), _kind(kind) {
  if (kind == Kind::toggleSwitch) setProperty(ThemeData::kRoleProperty, QStringLiteral("switch"));
}

QRect ToggleBox::indicatorRect() const {
  // The room the style sheet keeps for it: at the left, centred in the height.
  const QSize size = _kind == Kind::toggleSwitch ? QSize(36, 20) : QSize(18, 18);
  return QRect(QPoint(0, (height() - size.height()) / 2), size);
}

void ToggleBox::paintEvent(QPaintEvent* event) {
  // The style sheet lays out the text and leaves the indicator's room empty.
  QCheckBox::paintEvent(event);
  const ThemeColors& t = ThemeColors::current();
  const bool on = isChecked();
  const QRectF r = QRectF(indicatorRect()).adjusted(1, 1, -1, -1);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(0.45);
  // The outline of "off" is the muted text colour: the outline colour all but vanishes
  // on a dark surface.
  const QColor off = t.muted();
  if (_kind == Kind::checkBox) {
    if (on) {
      p.setPen(Qt::NoPen);
      p.setBrush(t.primary);
      p.drawRoundedRect(r, 4, 4);
      QPainterPath tick;
      tick.moveTo(r.left() + r.width() * 0.22, r.top() + r.height() * 0.52);
      tick.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.72);
      tick.lineTo(r.left() + r.width() * 0.78, r.top() + r.height() * 0.30);
      p.setPen(QPen(t.onPrimary, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPath(tick);
    } else {
      p.setPen(QPen(off, 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 3, 3);
    }
    return;
  }
  const qreal radius = r.height() / 2;
  if (on) {
    p.setPen(Qt::NoPen);
    p.setBrush(t.primary);
    p.drawRoundedRect(r, radius, radius);
    const qreal d = r.height() - 6;
    p.setBrush(t.onPrimary);
    p.drawEllipse(QRectF(r.right() - 3 - d, r.top() + 3, d, d));
  } else {
    p.setPen(QPen(off, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    const qreal d = r.height() - 10;
    p.setPen(Qt::NoPen);
    p.setBrush(off);
    p.drawEllipse(QRectF(r.left() + 5, r.top() + 5, d, d));
  }
}
