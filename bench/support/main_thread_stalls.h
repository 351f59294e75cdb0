#pragma once

#include <QElapsedTimer>
#include <QTimer>

// The longest time the main thread's event loop did not come round while it was watched:
// a timer due every millisecond notes the gaps between its ticks, so work of a worker
// thread does not count, and work that holds the loop does.
class MainThreadStalls {
 public:
  MainThreadStalls();
  void start();
  // The longest gap since start(), in ms, less the timer's own millisecond.
  double stop();

 private:
  QTimer _tick;
  QElapsedTimer _clock;
  qint64 _last = 0;
  qint64 _longest = 0;
};
