/*
 * Turns a reschedule choice into a stored due time: the local calendar day is picked first, then
 * its last second is converted.
 */
#include "app/models/reschedule_due.h"

#include "app/util/time_utils.h"

QDateTime endOfLocalDay(const QDate& date) { return QDateTime(date, QTime(23, 59, 59), Qt::LocalTime); }

QString rescheduleDueIso(RescheduleTarget target, const QDateTime& now) {
  const QDateTime local = now.toLocalTime();
  QDate date;
  switch (target) {
    case RescheduleTarget::today: date = local.date(); break;
    case RescheduleTarget::tomorrow: date = local.addSecs(86'400).date(); break;
    case RescheduleTarget::in3Days: date = local.addSecs(259'200).date(); break;
    case RescheduleTarget::inWeek: date = local.addSecs(604'800).date(); break;
    case RescheduleTarget::inMonth: {
      // Same day number next month; a day past that month's end rolls into the next.
      const QDate today = local.date();
      // Counting on from the 1st avoids addMonths() cutting the day short: January 31 becomes
      // February 1 plus 30 days, March 3 in a common year.
      date = QDate(today.year(), today.month(), 1).addMonths(1).addDays(today.day() - 1);
      break;
    }
  }
  return isoFromInstant(endOfLocalDay(date));
}

QString rescheduleDueIso(RescheduleTarget target) { return rescheduleDueIso(target, currentUtc()); }
