/*
 * Draws a three-quarter arc whose start a timer moves on; the timer runs from show to hide, so a
 * hidden spinner asks for no repaints.
 */
#include "app/widgets/busy_spinner.h"

#include <QPainter>

#include "app/widgets/theme_colors.h"

BusySpinner::BusySpinner(int side, qreal stroke, QWidget* parent) : QWidget(parent), _side(side), _stroke(stroke) {
  setFixedSize(side, side);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  _color = ThemeColors::current().primary;
  _timer.setInterval(16);
  connect(&_timer, &QTimer::timeout, this, [this] {
    // 45 steps of 8 degrees make a turn, about 0.72 s.
    _angle = (_angle + 8) % 360;
    update();
  });
}

void BusySpinner::setColor(const QColor& color) {
  _color = color;
  update();
}

void BusySpinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(_color, _stroke);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  const qreal inset = _stroke / 2 + 1;
  // Qt counts sixteenths of a degree anticlockwise; the minus sign turns the arc clockwise.
  p.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -_angle * 16, 270 * 16);
}

void BusySpinner::showEvent(QShowEvent*) { _timer.start(); }
void BusySpinner::hideEvent(QHideEvent*) { _timer.stop(); }
