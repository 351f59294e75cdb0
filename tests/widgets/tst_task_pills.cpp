/*
 * Checks the accessible text, overdue flag and size hints of status pills and tag chips, then
 * renders both kinds to image files. A fixed clock installed before the first test gives the pills
 * and the test data the same "now", so relative labels do not depend on the day of the run. The
 * semantics test is table-driven, while the screenshot test builds a fresh board on each callback.
 */
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtTest>

#include "app/widgets/tag_chip.h"
#include "app/widgets/task_status_pill.h"
#include "support/shell_screenshots.h"
#include "support/test_wait.h"

class TestTaskPills : public QObject {
  Q_OBJECT

  const QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(12, 0));

 private slots:
  void initTestCase() {
    // The lambda reads a member through this, so the test object must outlive every pill that asks
    // for the time.
    TaskStatusPill::setClock([this] { return now; });
  }

  void semantics_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("dueInDays");  // -100: no due date
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("overdue");
    QTest::newRow("no due") << "todo" << -100 << "To-do" << false;
    QTest::newRow("tomorrow") << "todo" << 1 << "To-do, due Tomorrow" << false;
    QTest::newRow("yesterday open") << "doing" << -1 << "Doing, overdue" << true;
    // Noon on March 10 minus one day gives Mar 9; a done task keeps its date and is not overdue,
    // unlike the doing row above.
    QTest::newRow("yesterday done") << "done" << -1 << "Done, due Mar 9" << false;
    QTest::newRow("unknown status") << "Done" << 0 << "Done, due Today" << false;
  }
  void semantics() {
    QFETCH(QString, status);
    QFETCH(int, dueInDays);
    QFETCH(QString, name);
    QFETCH(bool, overdue);
    // -100 is a sentinel, so no row can test a date exactly 100 days back.
    const std::optional<QDateTime> due =
        dueInDays == -100 ? std::nullopt : std::optional<QDateTime>(now.addDays(dueInDays));
    TaskStatusPill pill(status, due);
    QCOMPARE(pill.accessibleName(), name);
    QCOMPARE(pill.overdue(), overdue);
  }

  void dueLabelWidensThePill() {
    TaskStatusPill bare(QStringLiteral("todo"), std::nullopt);
    TaskStatusPill dated(QStringLiteral("todo"), now.addDays(1));
    // The dated pill must be more than 18 wider, not merely wider.
    QVERIFY(dated.sizeHint().width() > bare.sizeHint().width() + 11 + 5 + 2);
    QCOMPARE(bare.sizeHint().height(), dated.sizeHint().height());
  }

  void tagChipIsOneLabelledElement() {
    TagChip chip(QStringLiteral("#work/projects"));
    QCOMPARE(chip.accessibleName(), QStringLiteral("Tag #work/projects"));
    QVERIFY(chip.sizeHint().width() > 14);
  }

  void screenshots() {
    inBothThemes([&](const QString& theme) {
      QWidget board;
      board.setAutoFillBackground(true);
      QPalette pal;
      pal.setColor(QPalette::Window, ThemeColors::current().surface);
      board.setPalette(pal);
      auto* column = new QVBoxLayout(&board);
      const QStringList statuses = {"inbox", "todo", "doing", "waiting", "done", "cancelled", "someday"};
      // Paired with statuses by index, so both lists must grow together; "doing" gets -2, which is
      // March 8.
      const QList<int> days = {-100, 1, -2, 4, -1, 9, 0};
      for (int i = 0; i < statuses.size(); ++i) {
        auto* row = new QHBoxLayout;
        const std::optional<QDateTime> due =
            days[i] == -100 ? std::nullopt : std::optional<QDateTime>(now.addDays(days[i]));
        row->addWidget(new TaskStatusPill(statuses[i], due));
        row->addWidget(new TagChip(QStringLiteral("#") + statuses[i]));
        row->addStretch();
        // Attaching the row to the board's layout makes the board parent of its widgets, which are
        // freed with it.
        column->addLayout(row);
      }
      board.resize(320, 260);
      board.show();
      // A failed QVERIFY returns from the lambda only, not from screenshots().
      QVERIFY(QTest::qWaitForWindowExposed(&board));
      QVERIFY(QFile::exists(saveScreenshot(&board, QStringLiteral("task-pills-") + theme)));
    });
  }
};

// The class is declared in a .cpp file, so the moc output has to be included below.
QTEST_MAIN(TestTaskPills)
#include "tst_task_pills.moc"
