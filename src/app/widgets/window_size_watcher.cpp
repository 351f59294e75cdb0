/*
 * Calls back when the window holding a widget is resized or replaced by another. It filters events
 * of both the widget and its window, and _follow moves the window filter when the widget changes
 * windows.
 */
#include "app/widgets/window_size_watcher.h"

#include <QEvent>
#include <QWidget>

WindowSizeWatcher::WindowSizeWatcher(QWidget* widget, std::function<void()> onResize)
    : QObject(widget), _widget(widget), _onResize(std::move(onResize)) {
  widget->installEventFilter(this);
  _follow();
}

QSize WindowSizeWatcher::windowSize() const { return _widget->window()->size(); }

void WindowSizeWatcher::_follow() {
  QWidget* window = _widget->window();
  if (window == _window) return;
  // The widget's own filter must stay even when it was its own window, since it reports later
  // moves.
  if (_window && _window != _widget) _window->removeEventFilter(this);
  _window = window;
  if (window != _widget) window->installEventFilter(this);
}

bool WindowSizeWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _widget && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) {
    // A widget can also reach another window through an ancestor's move: shown again, it
    // follows that window.
    const QWidget* before = _window;
    _follow();
    // Being shown again in the same window is no change of size, so nothing is reported.
    if (event->type() == QEvent::Show && before == _window) return false;
    if (_onResize) _onResize();
  } else if (watched == _window && event->type() == QEvent::Resize) {
    if (_onResize) _onResize();
  }
  return false;
}
