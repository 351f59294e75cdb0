/*
 * Renders a plain QScrollBar and a BandedScrollBar with the same settings and requires the two
 * images to match pixel for pixel. Each row of a table describes one look; setUp applies it to
 * both bars, and painted grabs each bar into an image. The stock bar is the reference, so the
 * table holds no expected pixels and the test follows whatever style the platform supplies.
 */
#include <QScrollBar>
#include <QtTest>

#include "app/widgets/banded_scroll_bar.h"

namespace {
struct Look {
  const char* name;
  Qt::Orientation orientation;
  QSize size;
  int maximum;
  int pageStep;
  int value;
  bool enabled;
  const char* styleSheet;
};

void setUp(QScrollBar& bar, const Look& look) {
  bar.setOrientation(look.orientation);
  bar.resize(look.size);
  bar.setRange(0, look.maximum);
  bar.setPageStep(look.pageStep);
  // Set after the range, because a slider clamps its value to it: 500000 against the default
  // maximum of 99 would become 99.
  bar.setValue(look.value);
  bar.setEnabled(look.enabled);
  bar.setStyleSheet(QString::fromLatin1(look.styleSheet));
}

// QImage equality compares the format as well, so both grabs are brought to one format first.
QImage painted(QScrollBar& bar) { return bar.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }
}  // namespace

// The bar painted in strips shows the stock bar's pixels, whatever its length, its
// handle's place and size, its state and its style.
class TestBandedScrollBar : public QObject {
  Q_OBJECT

 private slots:
  void paintsTheStockPixels() {
    const QList<Look> looks = {
        {"a window's height, a long list", Qt::Vertical, {15, 900}, 1000000, 900, 500000, true, ""},
        {"a few rows more than show", Qt::Vertical, {15, 900}, 120, 900, 0, true, ""},
        {"at the end", Qt::Vertical, {15, 900}, 5000, 900, 5000, true, ""},
        {"one strip and a line", Qt::Vertical, {14, BandedScrollBar::kBandLines + 1}, 50, 10, 25, true, ""},
        {"shorter than a strip", Qt::Vertical, {14, 40}, 10, 5, 3, true, ""},
        {"one line", Qt::Vertical, {14, 1}, 10, 5, 3, true, ""},
        {"nothing to scroll", Qt::Vertical, {15, 700}, 0, 700, 0, true, ""},
        {"disabled", Qt::Vertical, {15, 900}, 3000, 900, 1000, false, ""},
        {"across", Qt::Horizontal, {700, 15}, 4000, 700, 2000, true, ""},
        {"a style sheet's dark bar", Qt::Vertical, {15, 900}, 3000, 900, 1200, true,
         "QScrollBar { background: #202124; }"},
        {"a style sheet of other widgets", Qt::Vertical, {15, 900}, 3000, 900, 1200, true,
         "QListView { background: transparent; border: none; }"},
        {"a clear groove", Qt::Vertical, {15, 900}, 3000, 900, 1200, true,
         "QScrollBar { background: transparent; width: 15px; }"
         " QScrollBar::handle { background: rgba(0, 0, 0, 90); border-radius: 4px; min-height: 20px; }"},
    };
    for (const Look& look : looks) {
      QScrollBar stock;
      BandedScrollBar banded(look.orientation);
      setUp(stock, look);
      setUp(banded, look);
      const QImage expected = painted(stock);
      // Two null images compare equal, so an empty reference must fail here before the comparison.
      QVERIFY2(!expected.isNull(), look.name);
      QVERIFY2(painted(banded) == expected, look.name);
    }
  }
};

QTEST_MAIN(TestBandedScrollBar)
#include "tst_banded_scroll_bar.moc"
