/*
 * Finds the local offset of an instant through a per-day cache, keyed by whole UTC days since the
 * epoch.
 */
#include "app/util/local_time_converter.h"

namespace {

constexpr qint64 kDayMs = 86400000;

int offsetAt(qint64 msecs) { return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toLocalTime().offsetFromUtc(); }

// Rounds down rather than towards zero, so -1 ms falls in day -1, not in day 0 with the instants
// after the epoch.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

QDateTime LocalTimeConverter::toLocalExact(const QDateTime& instant) {
  const qint64 ms = instant.toMSecsSinceEpoch();
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offsetAt(ms));
}

QDateTime LocalTimeConverter::toLocal(qint64 ms) {
  const qint64 day = floorDiv(ms, kDayMs);
  auto it = _dayOffsets.constFind(day);
  if (it == _dayOffsets.cend()) {
    const int start = offsetAt(day * kDayMs);
    // Only the day's first and last milliseconds are compared.
    const int end = offsetAt(day * kDayMs + kDayMs - 1);
    it = _dayOffsets.insert(day, start == end ? start : kVaries);
  }
  const int offset = *it == kVaries ? offsetAt(ms) : *it;
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
}
