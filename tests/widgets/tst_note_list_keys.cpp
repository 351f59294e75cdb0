// test-options: XSERVER
// A letter typed with the note list focused searches nothing: no row's note is read for it
// and the list stays where it was, however long the list.
#include <QtTest>

#include "app/state/note_list_model.h"
#include "app/widgets/note_list_view.h"
#include "support/synthetic_rows.h"
#include "support/test_wait.h"
#include "support/x_input.h"

class TestNoteListKeys : public QObject {
  Q_OBJECT

 private slots:
  void lettersReadNoRows_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("a row's first letter") << QStringLiteral("r");
    QTest::newRow("a word") << QStringLiteral("row 9");
    QTest::newRow("no row's letter") << QStringLiteral("q");
  }
  void lettersReadNoRows() {
    QFETCH(QString, typed);
    XInput x;
    QVERIFY2(x.ok(), "no X server");
    auto rows = std::make_shared<SyntheticRows>(200000);
    NoteListModel model;
    model.setSource(rows);
    NoteListView view(&model, nullptr);
    view.resize(420, 760);
    view.show();
    QVERIFY(x.activate(&view));
    view.setFocus(Qt::OtherFocusReason);
    view.setCurrentIndex(model.index(2, 0));
    QTRY_VERIFY(view.hasFocus());
    TestWait::run(200);
    const qsizetype made = *rows->made;
    x.type(typed);
    x.settle(100);
    QCOMPARE(view.currentIndex().row(), 2);
    // A screenful of rows may be painted again; a search would have read every row (and,
    // from the store, its body).
    QVERIFY2(*rows->made - made < 200, qPrintable(QString::number(*rows->made - made)));
  }
};

QTEST_MAIN(TestNoteListKeys)
#include "tst_note_list_keys.moc"
