#include <QScrollBar>
#include <QtTest>

#include "app/state/note_list_model.h"
#include "app/widgets/note_list_view.h"
#include "app/widgets/note_row_delegate.h"
#include "support/synthetic_rows.h"
#include "support/test_wait.h"

class TestNoteListView : public QObject {
  Q_OBJECT

 private slots:
  // A million rows from a source, no database: the view lays out the whole list (the
  // scroll bar spans every row's height), paints it scrolled from top to bottom, and the
  // notes made for it and still held stay bounded however far it went.
  void scrollsAMillionRows() {
    constexpr qsizetype kRows = 1000000;
    auto rows = std::make_shared<SyntheticRows>(kRows);
    NoteListModel model;
    model.setSource(rows);
    NoteListView view(&model, nullptr);
    view.resize(420, 760);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const double step = view.textStep();
    const qint64 tasks = kRows / 20;
    const qint64 height = tasks * NoteRowDelegate::rowHeight(true, step) +
                          (kRows - tasks) * NoteRowDelegate::rowHeight(false, step);
    QScrollBar* bar = view.verticalScrollBar();
    // Laid out a batch at a time between events; the range is whole once the last is.
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() + view.viewport()->height() >= height, 60000);
    QVERIFY(qint64(bar->maximum()) + view.viewport()->height() <= height + 1);

    const qsizetype bound = NoteListModel::kHeldRows;
    auto topRow = [&] { return view.indexAt(QPoint(10, 2)).row(); };
    int lastTop = -1;
    for (int value = 0; value < bar->maximum(); value += bar->maximum() / 97) {
      bar->setValue(value);
      view.viewport()->repaint();
      QVERIFY(topRow() > lastTop);
      lastTop = topRow();
      QVERIFY(*rows->live <= bound);
      QVERIFY(model.heldRowContents() <= 2 * bound);
    }
    bar->setValue(bar->maximum());
    view.viewport()->repaint();
    QCOMPARE(view.indexAt(QPoint(10, view.viewport()->height() - 2)).row(), int(kRows - 1));
    QCOMPARE(model.data(model.index(int(kRows - 1)), Qt::DisplayRole).toString(), QStringLiteral("Row 999999"));
    QVERIFY(*rows->live <= bound);
    // Rows read for the paints and the layout: the shown ones only, never the whole list.
    QVERIFY(*rows->made < 100 * 40);
  }
};

QTEST_MAIN(TestNoteListView)
#include "tst_note_list_view.moc"
