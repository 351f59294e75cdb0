/*
 * Covers its area with the theme's surface colour and fades it out: restart() with a new key sets
 * full opacity and runs the animation, whose steps store the value that paintEvent() uses as
 * alpha.
 */
#include "app/screens/editor/switch_veil.h"

#include <QPainter>

#include "app/widgets/theme_colors.h"

SwitchVeil::SwitchVeil(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  _animation.setDuration(220);
  _animation.setStartValue(1.0);
  _animation.setEndValue(0.0);
  _animation.setEasingCurve(QEasingCurve::OutCubic);
  connect(&_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _value = v.toReal();
    setVisible(_value > 0.001);
    update();
  });
  hide();
}

void SwitchVeil::restart(const QString& key) {
  if (key == _key) return;
  _key = key;
  _animation.stop();
  _value = 1.0;
  show();
  raise();
  _animation.start();
}

void SwitchVeil::paintEvent(QPaintEvent*) {
  if (_value <= 0.001) return;
  QPainter p(this);
  QColor surface = ThemeColors::current().surface;
  surface.setAlphaF(_value);
  // The shift follows the fade: at 0.5 the fill sits 6 px to the left.
  p.fillRect(rect().translated(-int((1.0 - _value) * 12), 0), surface);
}
