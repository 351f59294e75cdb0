/*
 * Animates a single number, the extent, and leaves the column's real width to its parent.
 * setOpen() picks the target, the animation writes each step through setExtent(), and
 * extentChanged() asks the parent to place the column again. The content is sized from the full
 * width and the column's height, not from the extent.
 */
#include "app/widgets/animated_column.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>

#include "app/widgets/theme_colors.h"
#include "app/widgets/widgets_layout.h"

AnimatedColumn::AnimatedColumn(int fullWidth, QWidget* parent)
    : QWidget(parent), _fullWidth(fullWidth), _extent(fullWidth) {
  _animation = new QPropertyAnimation(this, "extent", this);
  _animation->setDuration(WidgetsLayout::kColumnAnimationMs);
  _animation->setEasingCurve(QEasingCurve::OutCubic);
}

void AnimatedColumn::setPaintsDivider(bool divider) {
  _divider = divider;
  update();
}

void AnimatedColumn::setContent(QWidget* content) {
  // The same pointer counts as no change only while it is still a child here; content that moved
  // to another parent is taken back.
  if (_content == content && (!content || content->parentWidget() == this)) return;
  _content = content;
  if (content) {
    // Reparenting clears the keyboard focus of the widget moved: the pane placed here
    // keeps the keyboard it had (the note list the welcome handed it to, a field typed in).
    QPointer<QWidget> focused = QApplication::focusWidget();
    // Worked out before setParent(), which drops the focus this test needs.
    const bool keep = focused && content->window() == window() && (focused == content || content->isAncestorOf(focused));
    content->setParent(this);
    placeContent();
    content->show();
    if (keep && focused && !QApplication::focusWidget()) focused->setFocus(Qt::OtherFocusReason);
  }
}

void AnimatedColumn::setOpen(bool open, bool animate) {
  const double target = open ? _fullWidth : 0;
  _open = open;
  if (!animate) {
    _animation->stop();
    setExtent(target);
    return;
  }
  // Restarting towards the same target would begin the duration and easing again. A reversal
  // starts from the present extent: closing at 120 runs from 120 to 0.
  if (_animation->state() == QAbstractAnimation::Running && _animation->endValue().toDouble() == target) return;
  _animation->stop();
  if (_extent == target) return;
  _animation->setStartValue(_extent);
  _animation->setEndValue(target);
  _animation->start();
}

void AnimatedColumn::setExtent(double extent) {
  extent = qBound(0.0, extent, double(_fullWidth));
  if (extent == _extent) return;
  _extent = extent;
  emit extentChanged();
}

void AnimatedColumn::resizeEvent(QResizeEvent*) { placeContent(); }

void AnimatedColumn::placeContent() {
  if (_content && _content->parentWidget() == this) _content->setGeometry(0, 0, _fullWidth, height());
}

void AnimatedColumn::paintEvent(QPaintEvent*) {
  if (_divider) QPainter(this).fillRect(rect(), ThemeColors::current().outline);
}
