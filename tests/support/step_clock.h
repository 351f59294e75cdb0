#pragma once

#include <QDateTime>
#include <memory>

#include "app/util/time_utils.h"

// Pins the application clock to 2025-01-01T00:00:00Z and moves it one second further at
// every reading, so that each write gets its own, predictable time. Restored on destruction.
class StepClock {
 public:
  StepClock() : _next(std::make_shared<QDateTime>(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC)) {
    setClockForTesting([next = _next] {
      const QDateTime now = *next;
      *next = next->addSecs(1);
      return now;
    });
  }
  ~StepClock() { setClockForTesting({}); }
  // The ISO text that the next reading will give.
  QString peekIso() const { return isoFromInstant(*_next); }
  void advance(qint64 seconds) { *_next = _next->addSecs(seconds); }

 private:
  std::shared_ptr<QDateTime> _next;
};
