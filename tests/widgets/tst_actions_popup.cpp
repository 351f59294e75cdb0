/*
 * Drives the actions popup as a user would, with real clicks and keys on a shown window, and
 * checks where it lands, how it closes and what it returns. Each test gets a fresh window, opens
 * the popup through one helper and reads the outcome from a result and a done flag that the
 * callback fills. The result arrives at once, while opening and removal take time, so tests wait
 * for the layer to settle or for a guarded pointer to clear.
 */
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "app/widgets/actions_popup.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/ui_font.h"
#include "app/widgets/widgets_layout.h"
#include "support/shell_screenshots.h"
#include "support/test_wait.h"

using Result = std::optional<QString>;

class TestActionsPopup : public QObject {
  Q_OBJECT

  std::unique_ptr<QWidget> window;

  QList<PopupAction<>> sampleActions() {
    return {
        {QStringLiteral("open"), QStringLiteral("Open"), AppIcon::document},
        {QStringLiteral("pin"), QStringLiteral("Pin"), AppIcon::bookmark, AppIcon::check, QStringLiteral("Keep on top")},
        {QStringLiteral("trash"), QStringLiteral("Move to Trash"), AppIcon::deleteOutlined, std::nullopt, std::nullopt,
         true, true},
    };
  }

  // Opens a popup and records its result.
  ModalLayer* open(const QList<PopupAction<>>& actions, const PopupOptions& options, Result* result, bool* done) {
    // The lambda copies the two pointers, not what they point to, so the caller's variables must
    // still exist when the popup reports.
    return showActionsPopup<QString>(window.get(), actions, options, [=](Result r) {
      *result = r;
      *done = true;
    });
  }

  // The cast gives null if the layer holds some other content, so callers may use it only on
  // popups made by open().
  static ActionsCard* cardOf(ModalLayer* layer) { return qobject_cast<ActionsCard*>(layer->content()); }

 private slots:
  void init() {
    window = std::make_unique<QWidget>();
    window->resize(1000, 700);
    auto* label = new QLabel(QStringLiteral("Behind the popup: a line of text to blur"), window.get());
    label->setGeometry(40, 40, 600, 60);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }
  // Destroying the window also deletes its child widgets, including a popup that a test left open.
  void cleanup() { window.reset(); }

  void pointAnchorNearTheRightEdge() {
    Result result;
    bool done = false;
    ModalLayer* layer = open(sampleActions(), {QPointF(990, 100), std::nullopt, std::nullopt}, &result, &done);
    QCOMPARE(layer->geometry(), window->rect());
    QTRY_VERIFY(layer->isSettled());
    // A card starting at x = 990 would run off the 1000-pixel window, so it moves left to 712; its
    // top stays at the anchor.
    QCOMPARE(layer->contentRect().left(), 712);
    QCOMPARE(layer->contentRect().top(), 100);
    // A point anchor grows the card from its top left corner; the button anchor in the next test
    // does not.
    QVERIFY(layer->style().scaleFromTopLeft);
    QCOMPARE(layer->accessibleName(), QStringLiteral("Menu"));
  }

  void buttonInTheLowerRightOpensUpAndLeft() {
    auto* button = new QPushButton(QStringLiteral("Sort"), window.get());
    button->setGeometry(880, 620, 80, 30);
    // A child added after its window was shown stays hidden until shown itself, and anchorRectOf
    // gives nothing for a hidden control.
    button->show();
    const auto rect = anchorRectOf(button);
    QVERIFY(rect);
    QCOMPARE(*rect, QRect(880, 620, 80, 30));
    Result result;
    bool done = false;
    ModalLayer* layer = open(sampleActions(), {std::nullopt, QRectF(*rect), QStringLiteral("Sort by")}, &result, &done);
    // QRect::right() is left + width - 1, hence the + 1. The card's right edge meets the button's
    // at 880 + 80 = 960, and its bottom edge meets the button's top at 620.
    QCOMPARE(layer->contentRect().right() + 1, 960);
    QCOMPARE(layer->contentRect().bottom() + 1, 620);
    QVERIFY(!layer->style().scaleFromTopLeft);
    QCOMPARE(layer->accessibleName(), QStringLiteral("Sort by"));
  }

  void anchorRectOfAControlNotLaidOut() {
    QPushButton hidden(QStringLiteral("x"), window.get());
    QVERIFY(!anchorRectOf(&hidden));
    QVERIFY(!anchorRectOf(nullptr));
  }

  void clickReturnsTheRowsValue() {
    Result result;
    bool done = false;
    ModalLayer* layer = open(sampleActions(), {}, &result, &done);
    // The layer deletes itself some time after closing; QPointer turns null then, where a raw
    // pointer would dangle.
    QPointer<ModalLayer> guard(layer);
    const auto rows = cardOf(layer)->rows();
    QCOMPARE(rows.size(), 3);
    QTRY_VERIFY(layer->isSettled());
    QTest::mouseClick(rows[1], Qt::LeftButton);
    QVERIFY(done);
    QCOMPARE(result, Result(QStringLiteral("pin")));
    QTRY_VERIFY(guard.isNull());
  }

  void dismissals_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("escape") << "escape";
    QTest::newRow("click outside") << "outside";
  }
  void dismissals() {
    QFETCH(QString, how);
    // Starting from a value shows that the callback really wrote the empty result, instead of the
    // variable having been empty all along.
    Result result = QStringLiteral("untouched");
    bool done = false;
    ModalLayer* layer = open(sampleActions(), {QPointF(100, 100), std::nullopt, std::nullopt}, &result, &done);
    QPointer<ModalLayer> guard(layer);
    if (how == QLatin1String("escape")) QTest::keyClick(layer, Qt::Key_Escape);
    else QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(900, 650));
    QVERIFY(done);
    QCOMPARE(result, Result());
    QTRY_VERIFY(guard.isNull());
  }

  void clickOnTheCardOutsideARowKeepsItOpen() {
    Result result;
    bool done = false;
    // With no actions the card has only its title, so a click at its centre can't hit a row. The
    // card still takes the minimum width.
    ModalLayer* layer = open({}, {std::nullopt, std::nullopt, QStringLiteral("Nothing here")}, &result, &done);
    QTRY_VERIFY(layer->isSettled());
    QTest::mouseClick(layer, Qt::LeftButton, {}, layer->contentRect().center());
    QVERIFY(!done);
    QCOMPARE(layer->contentRect().width(), WidgetsLayout::kPopupMinWidth);
    QTest::keyClick(layer, Qt::Key_Escape);
    QVERIFY(done);
    QCOMPARE(result, Result());
  }

  void equalValuesBothReturnIt() {
    Result result;
    bool done = false;
    ModalLayer* layer = open({{QStringLiteral("same"), QStringLiteral("One")}, {QStringLiteral("same"), QStringLiteral("Two")}},
                             {}, &result, &done);
    // Rows are told apart by position, not by value, so the second of two equal ones can be
    // chosen.
    QTest::mouseClick(cardOf(layer)->rows()[1], Qt::LeftButton);
    QCOMPARE(result, Result(QStringLiteral("same")));
  }

  void keyboardReachesRowsInOrder() {
    Result result;
    bool done = false;
    ModalLayer* layer = open(sampleActions(), {}, &result, &done);
    const auto rows = cardOf(layer)->rows();
    for (PopupRow* row : rows) QVERIFY(!row->hasFocus());
    // No row has focus at the start, so the first Tab goes to whatever widget holds it and must
    // lead to the first row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY(rows[0]->hasFocus());
    QTest::keyClick(rows[0], Qt::Key_Tab);
    QVERIFY(rows[1]->hasFocus());
    QTest::keyClick(rows[1], Qt::Key_Return);
    QCOMPARE(result, Result(QStringLiteral("pin")));
  }

  void widthLimitsAndWrapping() {
    Result result;
    bool done = false;
    const QString longLabel = QStringLiteral("A very long label that certainly does not fit on one line of the card");
    const QString longTitle = QStringLiteral("A title that is far too long to fit in the card and is cut with an ellipsis");
    ModalLayer* layer =
        open({{QStringLiteral("a"), longLabel}, {QStringLiteral("b"), QStringLiteral("Short")}},
             {std::nullopt, std::nullopt, longTitle}, &result, &done);
    ActionsCard* card = cardOf(layer);
    // Both texts are too long for the card, so its width stops at the maximum: the label wraps and
    // the title is cut.
    QCOMPARE(layer->contentRect().width(), WidgetsLayout::kPopupMaxWidth);
    const auto rows = card->rows();
    // At the same width, only a wrapped label can make the first row taller than the second.
    QVERIFY(rows[0]->heightForWidth(WidgetsLayout::kPopupMaxWidth) >
            rows[1]->heightForWidth(WidgetsLayout::kPopupMaxWidth));
    // The title keeps one line: 9 above, one line, 7 below, then the divider.
    QCOMPARE(rows[0]->geometry().top(), 9 + QFontMetrics(uiFont(11.5, 700, 0.1)).height() + 7 + 1);
  }

  void screenshots() {
    inBothThemes([&](const QString& theme) {
      Result result;
      bool done = false;
      ModalLayer* layer = open(sampleActions(), {QPointF(60, 30), std::nullopt, QStringLiteral("Note")}, &result, &done);
      QTRY_VERIFY(layer->isSettled());
      const QString path = saveScreenshot(window.get(), QStringLiteral("actions-popup-") + theme);
      QVERIFY(QFile::exists(path));
      // Closing here ends the popup while this pass's result and done still exist, and the wait
      // below keeps the old layer out of the next theme's picture.
      layer->finish(std::nullopt);
      QTRY_VERIFY(window->findChildren<ModalLayer*>().isEmpty());
    });
  }
};

// Widgets need a full QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestActionsPopup)
#include "tst_actions_popup.moc"
