#pragma once

#include <QElapsedTimer>
#include <QTimer>

// The longest time the main thread's event loop did not come round while it was watched:
// a timer due every millisecond notes the gaps between its ticks, so work of a worker
// thread does not count, and work that holds the loop does. Each gap's CPU time of the
// main thread tells the two kinds apart: work of our own runs on it, a thread the machine
// took the core from does not.
class MainThreadStalls {
 public:
  MainThreadStalls();
  void start();
  // The longest gap since start(), in ms, less the timer's own millisecond.
  double stop();
  // After stop(): the most CPU time the main thread itself spent in one gap (its own work
  // holding the loop, however long it waited for a core besides), and its CPU time in the
  // longest gap of all, in ms.
  double longestOwn() const { return double(_longestOwn) / 1e6; }
  double cpuInLongest() const { return double(_cpuInLongest) / 1e6; }

 private:
  void _gap(qint64 now);

  QTimer _tick;
  QElapsedTimer _clock;
  int _trace = 0;
  qint64 _last = 0;
  qint64 _lastCpu = 0;
  qint64 _longest = 0;
  qint64 _longestOwn = 0;
  qint64 _cpuInLongest = 0;
};
