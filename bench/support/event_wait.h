#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <functional>

// Counts the paints of the widgets it is installed on.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Runs the event loop until `done`, sleeping between events (no busy loop in the CPU
// times); false when `timeoutMs` passed first.
inline bool settle(const std::function<bool()>& done, int timeoutMs = 30000) {
  QTimer guard;
  guard.setSingleShot(true);
  guard.start(timeoutMs);
  while (!done()) {
    if (!guard.isActive()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}
