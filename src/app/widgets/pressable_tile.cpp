/*
 * Turns a left click, Return, Enter or Space into a call of the stored action, made at once or,
 * when queued, from the event loop.
 */
#include "app/widgets/pressable_tile.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "app/widgets/accessible_role.h"

PressableTile::PressableTile(const QString& accessibleName, std::function<void()> action, bool queued,
                             QWidget* parent)
    : QWidget(parent), _action(std::move(action)), _queued(queued) {
  // The role first: naming the widget may already make its accessible interface.
  setAccessibleRole(this, QAccessible::Button);
  setAccessibleName(accessibleName);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
}

void PressableTile::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the tile does nothing, so a press can be cancelled by dragging off.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) press();
}

void PressableTile::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    press();
    return;
  }
  QWidget::keyPressEvent(event);
}

void PressableTile::press() {
  if (!_action) return;
  if (!_queued) {
    _action();
    return;
  }
  // The call holds its own copy of the action, which outlives a tile deleted by it.
  QMetaObject::invokeMethod(this, [action = _action] { action(); }, Qt::QueuedConnection);
}
