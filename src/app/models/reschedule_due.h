#pragma once

#include <QDateTime>
#include <QString>

#include "app/models/reschedule_target.h"

// 23:59:59 of the local date: the end of day that due times are set to and compared with.
QDateTime endOfLocalDay(const QDate& date);

// The due time a quick reschedule sets: the target day at 23:59:59 local time, as stored
// time. inMonth keeps the day number and rolls a day past the month's end over (January
// 31 gives March 3, or March 2 in a leap year).
QString rescheduleDueIso(RescheduleTarget target, const QDateTime& now);
QString rescheduleDueIso(RescheduleTarget target);
