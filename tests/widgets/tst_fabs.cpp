/*
 * Drives the floating button widgets with synthetic mouse events and checks the callbacks they
 * run, together with their sizes, tooltips and accessible name. Each test builds its own widgets
 * and counts calls in local variables that the callbacks capture by reference, so nothing carries
 * over from one test to the next. A widget is shown and waited for before it is clicked.
 */
#include <QtTest>

#include "app/widgets/dictate_fab.h"
#include "app/widgets/fab_stack.h"
#include "app/widgets/new_note_fab.h"
#include "app/widgets/tag_pill_fab.h"
#include "support/test_wait.h"

class TestFabs : public QObject {
  Q_OBJECT

 private slots:
  void stackWithAndWithoutDictate() {
    int dictated = 0;
    FabStack plain([] {}, [] {});
    QVERIFY(!plain.dictateButton());
    QVERIFY(plain.newNoteButton());
    QCOMPARE(plain.newNoteButton()->toolTip(), QStringLiteral("New note · right-click for templates"));
    QCOMPARE(plain.sizeHint(), QSize(56, 56));

    FabStack full([] {}, [] {}, [&] { ++dictated; });
    QVERIFY(full.dictateButton());
    QCOMPARE(full.dictateButton()->toolTip(), QStringLiteral("Dictate a note"));
    // Height comes to 108, which is 52 more than the plain stack; the width stays at 56.
    QCOMPARE(full.sizeHint(), QSize(56, 40 + 12 + 56));
    full.show();
    QVERIFY(QTest::qWaitForWindowExposed(&full));
    // Both buttons on one vertical line.
    QCOMPARE(full.dictateButton()->geometry().center().x(), full.newNoteButton()->geometry().center().x());
    QTest::mouseClick(full.dictateButton(), Qt::LeftButton);
    QCOMPARE(dictated, 1);
  }

  void pressAndLongPress() {
    int pressed = 0;
    int longPressed = 0;
    NewNoteFab fab([&] { ++pressed; }, [&] { ++longPressed; });
    fab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fab));
    QTest::mouseClick(&fab, Qt::LeftButton);
    QCOMPARE(pressed, 1);
    QCOMPARE(longPressed, 0);

    QTest::mousePress(&fab, Qt::LeftButton);
    // Polls while the button is still held, so the long press has to be reported by time passing
    // and not by the release.
    QTRY_COMPARE_WITH_TIMEOUT(longPressed, 1, 2000);
    QTest::mouseRelease(&fab, Qt::LeftButton);
    QCOMPARE(pressed, 1);  // the long press is not also a press
  }

  void tagPillPadding() {
    int tapped = 0;
    TagPillFab empty(0, [&] { ++tapped; });
    QCOMPARE(empty.padding(), QMargins(11, 7, 11, 7));
    // 39 wide without a count. With a count of 3 the right padding grows to 12 and the width must
    // pass 44, which leaves room for the number.
    QCOMPARE(empty.pillRect().width(), 11 + 17 + 11);
    TagPillFab three(3, [] {});
    QCOMPARE(three.padding(), QMargins(11, 7, 12, 7));
    QVERIFY(three.pillRect().width() > 11 + 17 + 4 + 12);
    QCOMPARE(three.accessibleName(), QStringLiteral("Tags: 3"));
    empty.show();
    QVERIFY(QTest::qWaitForWindowExposed(&empty));
    QTest::mouseClick(&empty, Qt::LeftButton, {}, empty.pillRect().center());
    QCOMPARE(tapped, 1);
    // The shadow margin is not part of the pill.
    QTest::mouseClick(&empty, Qt::LeftButton, {}, QPoint(1, 1));
    QCOMPARE(tapped, 1);
  }
};

QTEST_MAIN(TestFabs)
#include "tst_fabs.moc"
