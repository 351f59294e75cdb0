#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

// Stored and transmitted times are UTC ISO-8601 texts with milliseconds; shown times are
// local. Every "now" of the application comes from currentUtc(), so tests can pin it.

// The clock behind nowIso() and Ulid::generate(); an empty function restores the system clock.
void setClockForTesting(std::function<QDateTime()> clock);
// The current instant in UTC, from the system clock or the pinned test clock.
QDateTime currentUtc();

// The current instant as stored time: "2025-01-02T03:04:05.006Z".
QString nowIso();
// The given instant as stored time (UTC, three fraction digits, "Z").
QString isoFromInstant(const QDateTime& instant);

// An ISO-8601 date or date-time (separator "T" or a blank, optional seconds, fraction and
// zone; no zone means local time) as a UTC date-time; none for anything else. Never throws.
std::optional<QDateTime> parseInstant(const std::optional<QString>& text);
class LocalTimeConverter;
// parseInstant() given as local wall-clock time (a date-time with the local UTC offset of its
// instant), as the records carry their times. Bulk readers pass their own converter.
std::optional<QDateTime> parseLocalInstant(const std::optional<QString>& text);
std::optional<QDateTime> parseLocalInstant(const std::optional<QString>& text, LocalTimeConverter& converter);

// "just now", "5m ago", "3h ago", "12d ago"; a future time or one 30 days and more ago as
// a medium date ("Jan 2, 2025"); the empty text for none.
QString relativeDate(const std::optional<QDateTime>& time, const QDateTime& now = currentUtc());
// Medium date and the hour and minute with day period: "Jan 2, 2025 3:04 PM".
QString absoluteDate(const QDateTime& time);
