#pragma once

// Waits that keep the event loop running. QTest's own waits (qWait, qWaitFor and the
// QTRY_ macros) sleep 10 ms between rounds of events, and the web engine's browser side
// runs on this thread: every step of a page's load, paint or answer then waited for the
// next round, which made a page take many times longer than in the app.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>

struct TestWait {
  // Runs the event loop for `ms` (at least one round of the events already waiting).
  static void run(int ms) {
    QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (deadline.hasExpired()) return;
    // Wakes the loop when nothing else does, so the deadline is kept.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(std::max(1, std::min(5, ms)));
    while (!deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  // Runs the event loop until `predicate` holds (asked after every round of events, and at
  // least every 5 ms); false when `timeoutMs` passed first.
  template <typename Predicate>
  [[nodiscard]] static bool until(Predicate predicate, int timeoutMs = 5000) {
    if (predicate()) return true;
    QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(5);
    do {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      if (predicate()) return true;
    } while (!deadline.hasExpired());
    return predicate();
  }
};

// The QTRY_ macros wait through TestWait, their condition asked every 5 ms at most.
#undef QTRY_LOOP_IMPL
#define QTRY_LOOP_IMPL(expr, timeoutValue, step)                                            \
  if (!(expr)) {                                                                           \
    TestWait::run(0);                                                                      \
  }                                                                                        \
  int qt_test_i = 0;                                                                       \
  for (; qt_test_i < timeoutValue && !(QTest::runningTest() && QTest::currentTestFailed()) \
         && !(expr);                                                                       \
       qt_test_i += std::min(step, 5)) {                                                   \
    TestWait::run(std::min(step, 5));                                                      \
  }
