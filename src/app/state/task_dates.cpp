/*
 * Converts between picked local days and times and stored instants, taking the day in local time
 * so that it is the user's calendar day.
 */
#include "app/state/task_dates.h"

#include "app/util/time_utils.h"

TaskDates::Range TaskDates::pickableRange(const QDate& today) {
  return {QDate(today.year() - 1, 1, 1), QDate(today.year() + 5, 1, 1)};
}

QDate TaskDates::initialDay(const std::optional<QString>& stored, const QDateTime& nowLocal) {
  const QDate today = nowLocal.date();
  const std::optional<QDateTime> instant = parseInstant(stored);
  const QDate day = instant ? instant->toLocalTime().date() : today;
  const Range range = pickableRange(today);
  return qBound(range.first, day, range.last);
}

QString TaskDates::dayIso(const QDate& day) { return isoFromInstant(QDateTime(day, QTime(0, 0), Qt::LocalTime)); }

std::optional<QString> TaskDates::dayTimeIso(const QString& dayIso, const QTime& time) {
  const std::optional<QDateTime> instant = parseInstant(dayIso);
  if (!instant) return std::nullopt;
  // Converted before the date is taken: 23:00 UTC already belongs to the next day at UTC+2, and
  // date() alone would give the wrong one.
  const QDate day = instant->toLocalTime().date();
  return isoFromInstant(QDateTime(day, QTime(time.hour(), time.minute()), Qt::LocalTime));
}
