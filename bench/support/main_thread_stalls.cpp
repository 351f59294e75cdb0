#include "support/main_thread_stalls.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdio>

MainThreadStalls::MainThreadStalls() {
  _tick.setInterval(1);
  _tick.setTimerType(Qt::PreciseTimer);
  // CORVEL_STALL_TRACE=ms tells every gap over that many ms on stderr, with its end.
  const int trace = qEnvironmentVariableIntValue("CORVEL_STALL_TRACE");
  QObject::connect(&_tick, &QTimer::timeout, [this, trace] {
    const qint64 now = _clock.nsecsElapsed();
    if (trace > 0 && now - _last > qint64(trace) * 1000000)
      std::fprintf(stderr, "stall %.1f ms ending at %.1f ms\n", double(now - _last) / 1e6, double(now) / 1e6);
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
