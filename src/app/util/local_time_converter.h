#pragma once

#include <QDateTime>
#include <QHash>

// Turns UTC instants into local wall-clock date-times (fixed-offset date-times carrying the
// local offset of their instant). Asking the system for local time costs about a
// microsecond a call; a bulk read of 100,000 rows would spend most of its time there, so a
// converter remembers each UTC day's offset and works out instant by instant only the days
// on which the offset changes. Make one per bulk read, so that a change of the system's zone
// is seen by the next one.
class LocalTimeConverter {
 public:
  QDateTime toLocal(const QDateTime& instant) { return toLocal(instant.toMSecsSinceEpoch()); }
  QDateTime toLocal(qint64 msecsSinceEpoch);

  // One instant, asking the system.
  static QDateTime toLocalExact(const QDateTime& instant);

 private:
  static constexpr int kVaries = 1 << 30;  // the offset changes within that day
  QHash<qint64, int> _dayOffsets;
};
