#include "app/util/local_time_converter.h"

namespace {

constexpr qint64 kDayMs = 86400000;

int systemOffsetAt(qint64 msecs) { return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toLocalTime().offsetFromUtc(); }

qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

QDateTime LocalTimeConverter::toLocalExact(const QDateTime& instant) {
  const qint64 ms = instant.toMSecsSinceEpoch();
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, systemOffsetAt(ms));
}

QDateTime LocalTimeConverter::toLocal(const QDateTime& instant) {
  const qint64 ms = instant.toMSecsSinceEpoch();
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offsetAt(ms));
}

int LocalTimeConverter::offsetAt(qint64 ms) {
  const qint64 day = floorDiv(ms, kDayMs);
  auto it = _dayOffsets.constFind(day);
  if (it == _dayOffsets.cend()) {
    const int start = systemOffsetAt(day * kDayMs);
    const int end = systemOffsetAt(day * kDayMs + kDayMs - 1);
    it = _dayOffsets.insert(day, start == end ? start : kVaries);
  }
  return *it == kVaries ? systemOffsetAt(ms) : *it;
}
