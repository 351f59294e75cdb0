/*
 * Checks the functions that turn a task's status and due date into what a list shows: label,
 * colour, icon, closed flag, due text and spoken summary. Most slots are table-driven: a _data
 * slot fills rows and the slot of the same name fetches one row at a time. The due cases build
 * local date-times through one helper and pass the current time in, so the results don't depend on
 * the day of the run. The program's main pins the time zone before any test starts.
 */
#include <QtTest>
#include <ctime>

#include "app/util/task_display.h"

using OptDate = std::optional<QDateTime>;
// Qt Test keeps table cells as metatypes, so the optional must be declared as one before it can
// serve as a column type in due_data.
Q_DECLARE_METATYPE(OptDate)

class TestTaskDisplay : public QObject {
  Q_OBJECT

  static QDateTime at(int y, int m, int d, int h = 12, int min = 0) {
    // Local time is deliberate: due labels follow the calendar day of the zone that main sets.
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
  }

 private slots:
  void statusTable_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QRgb>("color");
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("closed");
    QTest::newRow("inbox") << "inbox" << "Inbox" << QRgb(0xFF7C8B9A) << int(AppIcon::inboxOutlined) << false;
    QTest::newRow("todo") << "todo" << "To-do" << QRgb(0xFF4E8CFF) << int(AppIcon::circleOutlined) << false;
    QTest::newRow("doing") << "doing" << "Doing" << QRgb(0xFFE0922F) << int(AppIcon::timelapseOutlined) << false;
    QTest::newRow("waiting") << "waiting" << "Waiting" << QRgb(0xFF9B6DD6) << int(AppIcon::hourglassEmptyOutlined)
                             << false;
    QTest::newRow("done") << "done" << "Done" << QRgb(0xFF3FB36A) << int(AppIcon::checkCircleOutlined) << true;
    QTest::newRow("cancelled") << "cancelled" << "Cancelled" << QRgb(0xFF8A8A8A) << int(AppIcon::cancelOutlined)
                               << true;
    // Lookup is case-sensitive. An unknown status is echoed as its own label, takes the grey of
    // the inbox and the label icon, and counts as open.
    QTest::newRow("upper-case Done is unknown")
        << "Done" << "Done" << QRgb(0xFF7C8B9A) << int(AppIcon::labelOutlined) << false;
    QTest::newRow("empty") << "" << "" << QRgb(0xFF7C8B9A) << int(AppIcon::labelOutlined) << false;
  }
  void statusTable() {
    QFETCH(QString, status);
    QFETCH(QString, label);
    QFETCH(QRgb, color);
    QFETCH(int, icon);
    QFETCH(bool, closed);
    QCOMPARE(taskStatusLabel(status), label);
    // The table colours carry 0xFF as alpha, so comparing rgba() also requires full opacity.
    QCOMPARE(taskStatusColor(status).rgba(), color);
    QCOMPARE(int(taskStatusIcon(status)), icon);
    QCOMPARE(taskStatusClosed(status), closed);
  }

  void scheduledStatusLeavesTheInbox() {
    QCOMPARE(scheduledStatus(std::nullopt), QStringLiteral("todo"));
    QCOMPARE(scheduledStatus(QStringLiteral("inbox")), QStringLiteral("todo"));
    QCOMPARE(scheduledStatus(QStringLiteral("waiting")), QStringLiteral("waiting"));
    QCOMPARE(scheduledStatus(QStringLiteral("done")), QStringLiteral("done"));
  }

  void due_data() {
    // Tuesday 10 March 2026, noon.
    QTest::addColumn<OptDate>("due");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("label");  // empty: no label
    QTest::addColumn<bool>("overdue");
    QTest::newRow("none") << OptDate() << false << QString() << false;
    // Calendar days decide, not elapsed hours: 23:59 on the 9th is only 12 hours and a minute
    // before noon on the 10th, yet it is overdue.
    QTest::newRow("yesterday open") << OptDate(at(2026, 3, 9, 23, 59)) << false << "Overdue" << true;
    // A closed task is not overdue, so it shows the plain date instead.
    QTest::newRow("yesterday done") << OptDate(at(2026, 3, 9)) << true << "Mar 9" << false;
    // The time has already passed at noon, but the day has not, so the label stays "Today".
    QTest::newRow("earlier today") << OptDate(at(2026, 3, 10, 0, 1)) << false << "Today" << false;
    QTest::newRow("later today") << OptDate(at(2026, 3, 10, 23, 59)) << false << "Today" << false;
    QTest::newRow("tomorrow") << OptDate(at(2026, 3, 11, 0, 0)) << false << "Tomorrow" << false;
    QTest::newRow("in 2 days") << OptDate(at(2026, 3, 12)) << false << "Thu" << false;
    QTest::newRow("in 6 days") << OptDate(at(2026, 3, 16)) << false << "Mon" << false;
    // Weekday names stop at six days ahead. The 17th is a Tuesday like the 10th, so "Tue" could
    // mean either day.
    QTest::newRow("in 7 days") << OptDate(at(2026, 3, 17)) << false << "Mar 17" << false;
    // The year is left out even when it differs from the current one.
    QTest::newRow("next year") << OptDate(at(2027, 1, 2)) << false << "Jan 2" << false;
    QTest::newRow("last year closed") << OptDate(at(2025, 12, 31)) << true << "Dec 31" << false;
    // Seven calendar days across the spring change (29 March in Berlin) stay seven.
    QTest::newRow("across daylight saving")
        << OptDate(at(2026, 3, 17, 9).addDays(15)) << false << "Apr 1" << false;
  }
  void due() {
    QFETCH(OptDate, due);
    QFETCH(bool, closed);
    QFETCH(QString, label);
    QFETCH(bool, overdue);
    QDateTime now = at(2026, 3, 10);
    // From noon on 25 March to 09:00 on 1 April there are seven date steps but fewer than seven
    // full 24-hour spans. Dividing elapsed time would give 6 and a weekday name.
    if (QByteArray(QTest::currentDataTag()) == "across daylight saving") now = at(2026, 3, 25);
    const auto got = dueLabel(due, now, closed);
    QCOMPARE(got.value_or(QString()), label);
    // A null and an empty QString compare equal, so the line above can't tell an absent label from
    // an empty one; this one can.
    QCOMPARE(got.has_value(), !label.isEmpty());
    QCOMPARE(dueIsOverdue(due, now, closed), overdue);
  }

  void pillSemantics_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("semantics");
    QTest::newRow("no due") << "todo" << QString() << "To-do";
    QTest::newRow("tomorrow") << "todo" << "Tomorrow" << "To-do, due Tomorrow";
    // The label "Overdue" is spoken on its own in lower case, without the "due" that goes before
    // other labels.
    QTest::newRow("overdue") << "doing" << "Overdue" << "Doing, overdue";
    QTest::newRow("date") << "done" << "Mar 9" << "Done, due Mar 9";
  }
  void pillSemantics() {
    QFETCH(QString, status);
    QFETCH(QString, due);
    QFETCH(QString, semantics);
    // Only a null string stands for no due label, which is why the "no due" row uses QString() and
    // not "".
    const std::optional<QString> d = due.isNull() ? std::nullopt : std::optional<QString>(due);
    QCOMPARE(taskStatusPillSemantics(status, d), semantics);
  }
};

// Written out instead of using a QTEST macro, because TZ has to be set and read by tzset() before
// the first local date-time is made.
int main(int argc, char** argv) {
  qputenv("TZ", "Europe/Berlin");
  tzset();
  QCoreApplication app(argc, argv);
  TestTaskDisplay test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_task_display.moc"
