#include "app/widgets/after_paint.h"

#include <QEvent>
#include <QWidget>

void AfterPaint::run(QWidget* widget, std::function<void()> work, int fallbackMs) {
  new AfterPaint(widget, std::move(work), fallbackMs);
}

AfterPaint::AfterPaint(QWidget* widget, std::function<void()> work, int fallbackMs)
    : QObject(widget), _work(std::move(work)) {
  widget->installEventFilter(this);
  _fallback.setSingleShot(true);
  connect(&_fallback, &QTimer::timeout, this, &AfterPaint::fire);
  _fallback.start(fallbackMs);
}

bool AfterPaint::eventFilter(QObject*, QEvent* event) {
  // The paint runs inside the window's repaint; the flush to the screen follows it.
  if (event->type() == QEvent::Paint && !_fired) QTimer::singleShot(0, this, &AfterPaint::fire);
  return false;
}

void AfterPaint::fire() {
  if (_fired) return;
  _fired = true;
  _fallback.stop();
  deleteLater();
  if (_work) _work();
}
