#include "app/util/user_presses.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
quint64 presses = 0;

class PressCounter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Each press from the system reaches its window once before any widget sees it.
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::TouchBegin) && watched->isWindowType()) ++presses;
    return false;
  }
};
}  // namespace

quint64 userPressCount() {
  static PressCounter* counter = nullptr;
  if (!counter && QCoreApplication::instance()) {
    counter = new PressCounter;
    counter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(counter);
  }
  return presses;
}
