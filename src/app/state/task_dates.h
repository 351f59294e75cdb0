#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

// The day and time rules of a task's due date and reminder: they are picked as local days
// and times and stored as UTC ISO-8601 texts.
class TaskDates {
 public:
  // The days a picker offers: from January 1 of last year to January 1 five years ahead.
  struct Range {
    QDate first;
    QDate last;
  };
  static Range pickableRange(const QDate& today);

  // The day a picker opens on: the stored time's local day, today when there is none or it
  // cannot be read, and the nearest day of the range when it lies outside.
  static QDate initialDay(const std::optional<QString>& stored, const QDateTime& nowLocal);

  // Local midnight of `day`, as stored.
  static QString dayIso(const QDate& day);
  // The local day of `dayIso` at `time` (seconds 0), as stored; none when the day cannot be read.
  static std::optional<QString> dayTimeIso(const QString& dayIso, const QTime& time);

  // A reminder's time picker proposes this, whatever time the reminder had.
  static QTime reminderStartTime() { return QTime(9, 0); }
};
