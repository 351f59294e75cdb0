/*
 * Draws the level as a circle that eases towards each new value. setLevel() restarts the
 * animation, its ticks store _shown and ask for a repaint, and paintEvent() draws from _shown, not
 * from _target.
 */
#include "app/screens/list/dictation_level_ring.h"

#include <QPainter>
#include <QVariantAnimation>

#include "app/util/app_icons.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/theme_colors.h"

DictationLevelRing::DictationLevelRing(QWidget* parent) : QWidget(parent), _animation(new QVariantAnimation(this)) {
  setFixedSize(96, 96);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  _animation->setDuration(120);
  connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _shown = v.toDouble();
    update();
  });
}

void DictationLevelRing::setLevel(double level) {
  _target = level;
  _animation->stop();
  // Starting from the value now on screen keeps the circle from jumping when a reading arrives
  // mid-way.
  _animation->setStartValue(_shown);
  _animation->setEndValue(level);
  _animation->start();
}

void DictationLevelRing::paintEvent(QPaintEvent*) {
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QPointF centre = QRectF(rect()).center();
  // The radius is 32 at level 0, 40 at 0.5 and 48 at 1, where it fills the 96 px widget.
  const double halo = (64 + 32 * _shown) / 2;
  p.setBrush(withAlpha(theme.primary, 0.12 + 0.18 * _shown));
  p.drawEllipse(centre, halo, halo);
  p.setBrush(theme.primary);
  p.drawEllipse(centre, 28, 28);
  paintIcon(p, QRectF(centre - QPointF(13, 13), QSizeF(26, 26)), AppIcon::micOutlined, theme.onPrimary);
}
