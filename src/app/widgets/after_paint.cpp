#include "app/widgets/after_paint.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

void AfterPaint::run(QWidget* widget, std::function<void()> work, int fallbackMs) {
  auto* after = new AfterPaint(widget, std::move(work), fallbackMs, false);
  widget->installEventFilter(after);
}

void AfterPaint::runAfterFrame(QWidget* widget, std::function<void()> work, int fallbackMs) {
  // The widget may not be in its window yet: every paint is looked at until one lands in
  // the window the widget is in by then.
  qApp->installEventFilter(new AfterPaint(widget, std::move(work), fallbackMs, true));
}

AfterPaint::AfterPaint(QWidget* owner, std::function<void()> work, int fallbackMs, bool anyInWindow)
    : QObject(owner), _owner(owner), _work(std::move(work)), _anyInWindow(anyInWindow) {
  _fallback.setSingleShot(true);
  connect(&_fallback, &QTimer::timeout, this, &AfterPaint::fire);
  _fallback.start(fallbackMs);
}

bool AfterPaint::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Paint || _fired || _scheduled) return false;
  // A paint of a window not shown (a widget rendered into an image, say) is no frame.
  if (_anyInWindow && (!watched->isWidgetType() || !_owner || !_owner->window()->isVisible() ||
                       static_cast<QWidget*>(watched)->window() != _owner->window()))
    return false;
  // The paint runs inside the window's repaint; the flush to the screen follows it.
  _scheduled = true;
  QTimer::singleShot(0, this, &AfterPaint::fire);
  return false;
}

void AfterPaint::fire() {
  if (_fired) return;
  _fired = true;
  _fallback.stop();
  deleteLater();
  if (_work) _work();
}
