#include "support/main_thread_stalls.h"

#include <algorithm>

MainThreadStalls::MainThreadStalls() {
  _tick.setInterval(1);
  _tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&_tick, &QTimer::timeout, [this] {
    const qint64 now = _clock.nsecsElapsed();
    _longest = std::max(_longest, now - _last);
    _last = now;
  });
}

void MainThreadStalls::start() {
  _clock.start();
  _last = 0;
  _longest = 0;
  _tick.start();
}

double MainThreadStalls::stop() {
  _tick.stop();
  const qint64 now = _clock.nsecsElapsed();
  _longest = std::max(_longest, now - _last);
  return std::max(0.0, double(_longest) / 1e6 - 1.0);
}
