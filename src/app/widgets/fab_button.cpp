/*
 * Paints a square button and tells a click from a long press. A left press starts the single-shot
 * timer; if it fires before the release, the long-press action runs at once and the release is
 * swallowed, otherwise the release stops the timer and goes to the base class. `_longPressed`
 * carries that outcome from the timer to the release, and each mouse press clears it. Without a
 * long-press action no timer exists.
 */
#include "app/widgets/fab_button.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "app/widgets/icon_painter.h"
#include "app/widgets/theme_colors.h"

FabButton::FabButton(int side, AppIcon icon, const QString& tooltip, std::function<void()> onPress,
                     std::function<void()> onLongPress, QWidget* parent)
    : HoverButton(parent), _side(side), _icon(icon), _onPress(std::move(onPress)),
      _onLongPress(std::move(onLongPress)) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setFixedSize(side, side);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (_longPressed) return;
    if (_onPress) _onPress();
  });
  if (_onLongPress) {
    _longPress = new QTimer(this);
    _longPress->setSingleShot(true);
    _longPress->setInterval(kLongPressMs);
    connect(_longPress, &QTimer::timeout, this, [this] {
      _longPressed = true;
      // The button looks released as soon as the long press has fired, though the pointer is still
      // down.
      setDown(false);
      update();
      _onLongPress();
    });
  }
}

void FabButton::mousePressEvent(QMouseEvent* event) {
  _longPressed = false;
  if (_longPress && event->button() == Qt::LeftButton) _longPress->start();
  QAbstractButton::mousePressEvent(event);
}

void FabButton::mouseReleaseEvent(QMouseEvent* event) {
  if (_longPress) _longPress->stop();
  if (_longPressed) {
    // The long press was the gesture: the release is no click.
    event->accept();
    // Moving the held pointer can make the base class press the button again, so it is raised here
    // too.
    setDown(false);
    return;
  }
  QAbstractButton::mouseReleaseEvent(event);
}

void FabButton::contextMenuEvent(QContextMenuEvent* event) {
  if (!_onLongPress) return HoverButton::contextMenuEvent(event);
  event->accept();
  _onLongPress();
}

void FabButton::paintEvent(QPaintEvent*) {
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double radius = theme.radius + 5;
  p.setPen(Qt::NoPen);
  p.setBrush(theme.primary);
  p.drawRoundedRect(QRectF(rect()), radius, radius);
  // Press wins over focus and focus over hover, so the tints do not add up.
  double tint = isDown() ? 0.12 : (hasFocus() ? 0.12 : (hovered() ? 0.08 : 0));
  if (tint > 0) {
    p.setBrush(withAlpha(theme.onPrimary, tint));
    p.drawRoundedRect(QRectF(rect()), radius, radius);
  }
  const double icon = 24;
  paintIcon(p, QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon), _icon, theme.onPrimary);
}
