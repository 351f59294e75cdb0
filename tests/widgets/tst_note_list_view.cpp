#include <QScrollBar>
#include <QtTest>

#include "app/state/note_list_model.h"
#include "app/widgets/note_list_view.h"
#include "app/widgets/note_row_delegate.h"
#include "support/synthetic_rows.h"
#include "support/test_wait.h"

namespace {
// The view in a window of a phone's height, on screen.
bool shown(NoteListView& view) {
  view.resize(420, 760);
  view.show();
  return QTest::qWaitForWindowExposed(&view);
}
}  // namespace

class TestNoteListView : public QObject {
  Q_OBJECT

 private slots:
  // A million rows from a source, no database: the view lays out the whole list (the
  // scroll bar spans every row's height), paints it scrolled from top to bottom, and the
  // notes made for it and still held stay bounded however far it went.

  // A whole list whose note moves to the top (a write while scrolled down) keeps its place
  // through the batched layout that follows, and a scroll meanwhile is the user's.
  void wholeListKeepsItsPlace() {
    QList<SharedNote> notes;
    for (int i = 0; i < 5000; ++i) {
      Note n;
      n.id = QString::number(i);
      n.title = n.id;
      n.updatedAtIso = QStringLiteral("2025-01-01T00:00:00.000Z");
      notes << std::make_shared<const Note>(std::move(n));
    }
    NoteListModel model;
    model.setNotes(notes);
    NoteListView view(&model, nullptr);
    QVERIFY(shown(view));
    QScrollBar* bar = view.verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 100 * NoteRowDelegate::rowHeight(false, view.textStep()));
    TestWait::run(100);
    bar->setValue(bar->maximum() / 2);
    const int place = bar->value();
    const QString top = view.indexAt(QPoint(10, 2)).data(NoteListModel::NoteIdRole).toString();
    QList<SharedNote> moved = notes;
    moved.move(4000, 0);
    model.setNotes(moved);
    TestWait::run(200);
    QCOMPARE(bar->value(), place);
    // One row came in above: the rows shown are one further up the list.
    QCOMPARE(view.indexAt(QPoint(10, 2)).data(NoteListModel::NoteIdRole).toString(), QString::number(top.toInt() - 1));

    moved.move(0, 4000);
    model.setNotes(moved);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    TestWait::run(200);
    QCOMPARE(bar->value(), 0);
  }

  void scrollsAMillionRows() {
    constexpr qsizetype kRows = 1000000;
    auto rows = std::make_shared<SyntheticRows>(kRows);
    NoteListModel model;
    model.setSource(rows);
    NoteListView view(&model, nullptr);
    QVERIFY(shown(view));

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

    // A row taken out at the bottom and one put in at the top, as a note written moves: the
    // view stays where it was.
    bar->setValue(bar->maximum() / 2);
    const int place = bar->value();
    const int top = topRow();
    model.updateSource(std::make_shared<SyntheticRows>(kRows), {{kRows - 1, -1}, {-1, 0}}, {});
    QCOMPARE(model.rowCount(), int(kRows));
    // Laid out again from the top, a batch at a time, and back at its place once the range reaches it.
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), place, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(topRow(), top, 60000);
  }
};

QTEST_MAIN(TestNoteListView)
#include "tst_note_list_view.moc"
