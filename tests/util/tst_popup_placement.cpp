/*
 * Checks placePopup, which turns a window size, a card size and an optional anchor point or
 * rectangle into the card's rectangle and a flag for scaling from its top left. Both tests are a
 * table and a body: the _data function fills the rows, and Qt Test runs the body once for each
 * row. The first table keeps the card at 200 x 100 and varies the window and the anchor; the
 * second keeps the window and varies the card.
 */
#include <QtTest>

#include "app/util/popup_placement.h"

using OptPoint = std::optional<QPointF>;
using OptRect = std::optional<QRectF>;
// Qt Test carries column values by their metatype, so the two optionals are declared here. An
// empty one means that no such anchor is given.
Q_DECLARE_METATYPE(OptPoint)
Q_DECLARE_METATYPE(OptRect)

class TestPopupPlacement : public QObject {
  Q_OBJECT

 private slots:
  void place_data() {
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<OptPoint>("anchor");
    QTest::addColumn<OptRect>("anchorRect");
    QTest::addColumn<QRectF>("card");  // for a 200 x 100 card
    QTest::addColumn<bool>("fromTopLeft");
    const QSizeF win(1000, 700);
    QTest::newRow("rect top-left quarter: below, left-aligned")
        << win << OptPoint() << OptRect(QRectF(100, 50, 40, 30)) << QRectF(100, 80, 200, 100) << false;
    // The right edges meet: 900 + 40 - 200 = 740. The card's top is the rectangle's bottom, 50 +
    // 30 = 80.
    QTest::newRow("rect top-right quarter: below, right-aligned")
        << win << OptPoint() << OptRect(QRectF(900, 50, 40, 30)) << QRectF(740, 80, 200, 100) << false;
    // The rectangle's centre, y 615, is below the half line at 350, so the card ends where the
    // rectangle starts: 600 - 100 = 500.
    QTest::newRow("rect bottom-left quarter: above")
        << win << OptPoint() << OptRect(QRectF(100, 600, 40, 30)) << QRectF(100, 500, 200, 100) << false;
    QTest::newRow("rect bottom-right quarter: above and leftward")
        << win << OptPoint() << OptRect(QRectF(900, 600, 40, 30)) << QRectF(740, 500, 200, 100) << false;
    // The centre is 480 + 20 = 500 and 330 + 20 = 350, exactly half the window each way.
    QTest::newRow("centre on the half lines counts as left and upper")
        << win << OptPoint() << OptRect(QRectF(480, 330, 40, 40)) << QRectF(480, 370, 200, 100) << false;
    QTest::newRow("rect at the edges is clamped to 8")
        << win << OptPoint() << OptRect(QRectF(0, -20, 10, 20)) << QRectF(8, 8, 200, 100) << false;
    // For a point, x stops at 1000 - 288 = 712, although a card 200 wide would fit up to 792.
    QTest::newRow("point near the right edge") << win << OptPoint(QPointF(990, 100)) << OptRect()
                                               << QRectF(712, 100, 200, 100) << true;
    // Downward a small card stops at 700 - 220 = 480.
    QTest::newRow("point near the bottom") << win << OptPoint(QPointF(10, 690)) << OptRect()
                                           << QRectF(10, 480, 200, 100) << true;
    // 290 - 288 leaves only 2, so the left margin of 8 wins.
    QTest::newRow("narrow window keeps 8 from the left")
        << QSizeF(290, 700) << OptPoint(QPointF(200, 100)) << OptRect() << QRectF(8, 100, 200, 100) << true;
    QTest::newRow("both given: the rectangle places, top-left scales")
        << win << OptPoint(QPointF(10, 10)) << OptRect(QRectF(900, 600, 40, 30)) << QRectF(740, 500, 200, 100)
        << true;
    QTest::newRow("neither: centred") << win << OptPoint() << OptRect() << QRectF(400, 300, 200, 100) << false;
    // The card shrinks to keep the margin: 150 - 2 * 24 = 102 and 120 - 2 * 24 = 72.
    QTest::newRow("neither in a tiny window: 24 margin")
        << QSizeF(150, 120) << OptPoint() << OptRect() << QRectF(24, 24, 102, 72) << false;
  }
  void place() {
    QFETCH(QSizeF, window);
    QFETCH(OptPoint, anchor);
    QFETCH(OptRect, anchorRect);
    QFETCH(QRectF, card);
    QFETCH(bool, fromTopLeft);
    const PopupPlacement p = placePopup(window, QSizeF(200, 100), anchor, anchorRect);
    QCOMPARE(p.card, card);
    QCOMPARE(p.scaleFromTopLeft, fromTopLeft);
  }

  // Whatever the anchor, a card that fits the window lies wholly inside it, 8 from the
  // edges: a tall one opened low moves up, a wide one opened at the right moves left.
  void tallAndWideCardsStayInside_data() {
    QTest::addColumn<QSizeF>("card");
    QTest::addColumn<OptPoint>("anchor");
    QTest::addColumn<OptRect>("anchorRect");
    QTest::addColumn<QRectF>("placed");
    const QSizeF tall(240, 330);
    // A card this tall is held by its own height: 700 - 330 - 8 = 362.
    QTest::newRow("point near the bottom, tall menu")
        << tall << OptPoint(QPointF(60, 690)) << OptRect() << QRectF(60, 362, 240, 330);
    QTest::newRow("point in the lower half, tall menu")
        << tall << OptPoint(QPointF(60, 470)) << OptRect() << QRectF(60, 362, 240, 330);
    QTest::newRow("point high up: as given") << tall << OptPoint(QPointF(60, 100)) << OptRect() << QRectF(60, 100, 240, 330);
    QTest::newRow("point at the right, wide card")
        << QSizeF(400, 100) << OptPoint(QPointF(900, 100)) << OptRect() << QRectF(592, 100, 400, 100);
    // Below the rectangle it would end at 330 + 500 = 830, so it moves up to 700 - 500 - 8 = 192
    // and covers the rectangle.
    QTest::newRow("rect in the upper half, card taller than the room below")
        << QSizeF(240, 500) << OptPoint() << OptRect(QRectF(100, 300, 40, 30)) << QRectF(100, 192, 240, 500);
    QTest::newRow("taller than the window: 8 from the top, cut to the room")
        << QSizeF(240, 900) << OptPoint(QPointF(60, 300)) << OptRect() << QRectF(60, 8, 240, 684);
  }
  void tallAndWideCardsStayInside() {
    QFETCH(QSizeF, card);
    QFETCH(OptPoint, anchor);
    QFETCH(OptRect, anchorRect);
    QFETCH(QRectF, placed);
    QCOMPARE(placePopup(QSizeF(1000, 700), card, anchor, anchorRect).card, placed);
  }
};

QTEST_GUILESS_MAIN(TestPopupPlacement)
#include "tst_popup_placement.moc"
