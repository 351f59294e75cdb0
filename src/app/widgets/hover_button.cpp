/*
 * Records whether the pointer is over the button and requests a repaint on both changes, then lets
 * the base handlers run.
 */
#include "app/widgets/hover_button.h"

void HoverButton::enterEvent(QEnterEvent* event) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}
