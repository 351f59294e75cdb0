#include <QtTest>

#include "app/state/task_dates.h"
#include "app/util/time_utils.h"
#include "support/fixed_zone.h"

// The day rules read stored UTC texts as local days: at the edges of the range the UTC
// date and the local one differ.
class TestTaskDates : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { useFixedLocalZone(); }

  void initialDayIsTheLocalDayInRange_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDate>("initial");
    // Now: 2026-07-10 local. Range: 2025-01-01 to 2031-01-01.
    QTest::newRow("none") << QString() << QDate(2026, 7, 10);
    QTest::newRow("unreadable") << "2026-13-40" << QDate(2026, 7, 10);
    QTest::newRow("UTC evening is the next local day") << "2026-08-01T20:00:00.000Z" << QDate(2026, 8, 2);
    QTest::newRow("first local day of the range") << "2024-12-31T18:30:00.000Z" << QDate(2025, 1, 1);
    QTest::newRow("before the range") << "2024-12-31T18:29:00.000Z" << QDate(2025, 1, 1);
    QTest::newRow("long before") << "1999-03-03T00:00:00.000Z" << QDate(2025, 1, 1);
    QTest::newRow("last day of the range") << "2030-12-31T20:00:00.000Z" << QDate(2031, 1, 1);
    QTest::newRow("after the range") << "2031-01-01T20:00:00.000Z" << QDate(2031, 1, 1);
  }
  void initialDayIsTheLocalDayInRange() {
    QFETCH(QString, stored);
    QFETCH(QDate, initial);
    const QDateTime now(QDate(2026, 7, 10), QTime(23, 0), Qt::LocalTime);
    QCOMPARE(TaskDates::initialDay(stored.isNull() ? std::nullopt : std::optional<QString>(stored), now), initial);
  }

  void picksAreStoredAsUtc() {
    QCOMPARE(TaskDates::dayIso(QDate(2026, 3, 1)), QString("2026-02-28T18:30:00.000Z"));
    // The day of a stored midnight is its local day, whatever the UTC date says.
    QCOMPARE(TaskDates::dayTimeIso("2026-02-28T18:30:00.000Z", QTime(9, 0, 42)),
             std::optional<QString>("2026-03-01T03:30:00.000Z"));
    QCOMPARE(TaskDates::dayTimeIso("not a day", QTime(9, 0)), std::optional<QString>());
  }
};

QTEST_GUILESS_MAIN(TestTaskDates)
#include "tst_task_dates.moc"
