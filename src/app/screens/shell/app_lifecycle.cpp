/*
 * Derives one lifecycle state from the application's state and the watched widget's window. Window
 * events seen by the event filter and the application's own signal both lead to update(), which
 * works the state out anew and emits only when it differs from the stored one.
 */
#include "app/screens/shell/app_lifecycle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

AppLifecycle::AppLifecycle(QWidget* watched) : QObject(watched), _watched(watched) {
  watched->installEventFilter(this);
  // The state at the start is no change: only later ones are told.
  follow();
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState) { update(); });
}

void AppLifecycle::follow() {
  QWidget* window = _watched ? _watched->window() : nullptr;
  if (window == _window) return;
  if (_window) _window->removeEventFilter(this);
  _window = window;
  if (_window && _window != _watched) _window->installEventFilter(this);
  // Moving into another window is no change of the lifecycle: the state is taken anew.
  _state = current();
}

bool AppLifecycle::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange:
      if (watched == _watched) follow();
      break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
      if (watched == _window) update();
      break;
    default:
      break;
  }
  // Events are only observed here; the base class returns false, so they still reach their widget.
  return QObject::eventFilter(watched, event);
}

AppLifecycleState AppLifecycle::current() const {
  AppLifecycleState next = AppLifecycleState::resumed;
  // A window that is away outweighs an active application: minimised while active gives hidden,
  // not resumed. Without a window only the application's state counts.
  const bool windowAway = _window && (_window->isHidden() || _window->isMinimized());
  switch (QGuiApplication::applicationState()) {
    case Qt::ApplicationSuspended: next = AppLifecycleState::paused; break;
    case Qt::ApplicationHidden: next = AppLifecycleState::hidden; break;
    case Qt::ApplicationInactive: next = windowAway ? AppLifecycleState::hidden : AppLifecycleState::inactive; break;
    case Qt::ApplicationActive: next = windowAway ? AppLifecycleState::hidden : AppLifecycleState::resumed; break;
  }
  return next;
}

void AppLifecycle::update() {
  const AppLifecycleState next = current();
  if (next == _state) return;
  // Stored before the signal, so a listener that calls state() reads the new value.
  _state = next;
  emit stateChanged(next);
}
