/*
 * Measures how long the event loop stays away by comparing clock readings at successive ticks of a
 * timer. start() resets the readings, each tick closes one gap in _gap(), and stop() closes the
 * last one.
 */
#include "support/main_thread_stalls.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {
qint64 threadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}
}  // namespace

MainThreadStalls::MainThreadStalls() : _trace(qEnvironmentVariableIntValue("CORVEL_STALL_TRACE")) {
  _tick.setInterval(1);
  _tick.setTimerType(Qt::PreciseTimer);
  // CORVEL_STALL_TRACE=ms tells every gap over that many ms on stderr, with its end and
  // the main thread's CPU time in it.
  QObject::connect(&_tick, &QTimer::timeout, [this] { _gap(_clock.nsecsElapsed()); });
}

void MainThreadStalls::_gap(qint64 now) {
  const qint64 cpu = threadCpuNs();
  const qint64 gap = now - _last, ran = cpu - _lastCpu;
  if (_trace > 0 && gap > qint64(_trace) * 1000000)
    std::fprintf(stderr, "stall %.1f ms ending at %.1f ms, main thread on CPU %.1f ms\n", double(gap) / 1e6,
                 double(now) / 1e6, double(ran) / 1e6);
  if (gap > _longest) {
    _longest = gap;
    _cpuInLongest = ran;
  }
  // Kept apart from _longest, since the gap with the most CPU time need not be the longest one.
  _longestOwn = std::max(_longestOwn, ran);
  _last = now;
  _lastCpu = cpu;
}

void MainThreadStalls::start() {
  _clock.start();
  _last = 0;
  _lastCpu = threadCpuNs();
  _longest = 0;
  _longestOwn = 0;
  _cpuInLongest = 0;
  _tick.start();
}

double MainThreadStalls::stop() {
  _tick.stop();
  // A stall that runs right up to stop() has had no tick to record it.
  _gap(_clock.nsecsElapsed());
  return std::max(0.0, double(_longest) / 1e6 - 1.0);
}
