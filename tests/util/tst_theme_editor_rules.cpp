/*
 * Checks the arithmetic and text rules behind the theme editor without creating any widget:
 * gallery tile layout, hex colour input, slider captions, and reading and writing fields of an
 * AppearanceSpec. The field tests separate the value stored in a draft from the value a row can
 * show, and check that a write returns a changed spec whose neighbouring fields match the base.
 * The expected numbers follow from the inputs in each row, so a changed gap, limit or rounding
 * rule shows up here.
 */
#include <QtTest>

#include "app/models/builtin_appearances.h"
#include "app/models/theme_editor_fields.h"
#include "app/util/gallery_grid.h"
#include "app/util/hex_color_field.h"

using Fields = ThemeEditorFields;

class TestThemeEditorRules : public QObject {
  Q_OBJECT
 private slots:
  void galleryColumns_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("tileWidth");
    // Three columns start at exactly 520. Gaps are 10 wide, so three tiles share 520 - 20 = 500,
    // while at 519 two tiles share 509.
    QTest::newRow("520: three") << 520.0 << 3 << (520.0 - 20) / 3;
    QTest::newRow("519: two") << 519.0 << 2 << (519.0 - 10) / 2;
    QTest::newRow("wide") << 900.0 << 3 << (900.0 - 20) / 3;
    // Two columns is the lowest count tried, even in a narrow gallery: (200 - 10) / 2 = 95.
    QTest::newRow("narrow") << 200.0 << 2 << 95.0;
  }
  void galleryColumns() {
    QFETCH(double, width);
    QFETCH(int, columns);
    QFETCH(double, tileWidth);
    QCOMPARE(GalleryGrid::columns(width), columns);
    QCOMPARE(GalleryGrid::tileWidth(width), tileWidth);
  }

  // Thirteen tiles in three columns: four full rows and a short last one.
  void galleryFlowsInRows() {
    const QList<QRectF> boxes = GalleryGrid::tiles(520, 13, 100);
    QCOMPARE(boxes.size(), 13);
    QCOMPARE(boxes[1].left(), 500.0 / 3 + 10);
    // Index 3 starts the second row: one tile height of 100 plus a gap of 10.
    QCOMPARE(boxes[3].topLeft(), QPointF(0, 110));
    QCOMPARE(boxes[12].topLeft(), QPointF(0, 440));
    // Five rows and four gaps: 5 * 100 + 4 * 10 = 540. No gap follows the last row.
    QCOMPARE(GalleryGrid::height(520, 13, 100), 540.0);
    // One pixel less gives two columns, so twelve tiles fill six rows: 6 * 100 + 5 * 10 = 650.
    QCOMPARE(GalleryGrid::height(519, 12, 100), 650.0);
  }

  void hexField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("acceptable");
    QTest::addColumn<QString>("color");    // what parseHexColor reads, "" for nothing
    QTest::addColumn<bool>("rewritten");  // a picked colour equal to it rewrites the text
    // The colour is already right, but the three-digit form is still replaced by the full one.
    QTest::newRow("short form") << "#abc" << true << "#AABBCC" << true;
    // Case alone is no reason to rewrite, so text typed in lower case is not changed under the
    // user's hands.
    QTest::newRow("lower case kept") << "#aabbcc" << true << "#AABBCC" << false;
    QTest::newRow("upper case") << "#AABBCC" << true << "#AABBCC" << false;
    QTest::newRow("no hash") << "aabbcc" << true << "#AABBCC" << true;
    // Acceptable is looser than parseable: a partial entry must be allowed while typing, though it
    // gives no colour yet.
    QTest::newRow("half typed") << "#ab" << true << "" << true;
    QTest::newRow("eight digits") << "#aabbccdd" << false << "" << true;
    QTest::newRow("sign") << "-abc" << false << "" << true;
    QTest::newRow("letters beyond f") << "#ggg" << false << "" << true;
  }
  void hexField() {
    QFETCH(QString, text);
    QFETCH(bool, acceptable);
    QFETCH(QString, color);
    QFETCH(bool, rewritten);
    QCOMPARE(HexColorField::acceptable(text), acceptable);
    const std::optional<QColor> parsed = parseHexColor(text);
    QCOMPARE(parsed ? colorToHex(*parsed) : QString(), color);
    const QColor picked(0xAA, 0xBB, 0xCC);
    QCOMPARE(HexColorField::rewrite(text, picked).has_value(), rewritten);
    // The optional is dereferenced only in rows that expect a rewrite; in the others it is empty.
    if (rewritten) QCOMPARE(*HexColorField::rewrite(text, picked), QStringLiteral("#AABBCC"));
  }

  void sliderTexts_data() {
    QTest::addColumn<int>("slider");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("text size") << int(Fields::Slider::scale) << 1.0 << "100%";
    // The caption reports the value it is given; limiting to the slider's range is left to
    // shownValue.
    QTest::newRow("text size beyond the range") << int(Fields::Slider::scale) << 1.5 << "150%";
    QTest::newRow("line height") << int(Fields::Slider::lineHeight) << 1.55 << "1.55";
    QTest::newRow("paragraph") << int(Fields::Slider::paragraphSpacing) << 0.254 << "0.25";
    QTest::newRow("note width") << int(Fields::Slider::noteWidth) << 719.6 << "720";
    QTest::newRow("spacing negative") << int(Fields::Slider::letterSpacing) << -0.4 << "-0.40";
    // Rounding -0.001 to two places would naturally print "-0.00"; the caption must drop the sign
    // of a zero.
    QTest::newRow("spacing zero") << int(Fields::Slider::letterSpacing) << -0.001 << "0.00";
    QTest::newRow("radius") << int(Fields::Slider::radius) << 12.4 << "12";
  }
  void sliderTexts() {
    QFETCH(int, slider);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(Fields::valueText(Fields::Slider(slider), value), text);
  }

  // The rows show what they can of the draft and leave the draft as it is.
  void rowsShowWithoutChanging() {
    // All three overrides lie outside what the rows can display, so each shown value has to differ
    // from the stored one.
    const AppearanceSpec spec =
        defaultAppearance().copyWith({.codeFont = QStringLiteral("serif"), .scale = 1.5, .radius = 1.0});
    // "serif" is not shown for the code font; the row falls back to "mono" while value() still
    // reports "serif".
    QCOMPARE(Fields::shownKey(spec, Fields::Font::code), QStringLiteral("mono"));
    QCOMPARE(Fields::value(spec, Fields::Font::code), QStringLiteral("serif"));
    // The shown scale is held to its upper limit, 1.5 becoming 1.3, and the shown radius to its
    // lower one, 1.0 becoming 2.0.
    QCOMPARE(Fields::shownValue(spec, Fields::Slider::scale), 1.3);
    QCOMPARE(Fields::shownValue(spec, Fields::Slider::radius), 2.0);
    QCOMPARE(Fields::value(spec, Fields::Slider::scale), 1.5);
    QCOMPARE(Fields::shownKey(spec, Fields::Font::heading), Fields::value(spec, Fields::Font::heading));
  }

  // Each row writes its own field and no other.
  void rowsWriteTheirField() {
    const AppearanceSpec base = defaultAppearance();
    // with() returns a new spec, so base stays usable as the reference for the fields that must
    // not move.
    const AppearanceSpec a = Fields::with(base, Fields::Color::accent, QColor(1, 2, 3));
    QCOMPARE(a.colors().accent(), QColor(1, 2, 3));
    QCOMPARE(a.colors().primary(), base.colors().primary());
    const AppearanceSpec b = Fields::with(base, Fields::Slider::noteWidth, 812.5);
    QCOMPARE(b.noteWidth(), 812.5);
    QCOMPARE(b.scale(), base.scale());
    const AppearanceSpec c = Fields::with(base, Fields::Font::chrome, QStringLiteral("mono"));
    QCOMPARE(c.chromeFont(), QStringLiteral("mono"));
    QCOMPARE(c.contentFont(), base.contentFont());
    QCOMPARE(Fields::colors().size(), 8);
  }
};

// A core application is enough here, since colours and rectangles are plain values that need no
// display.
QTEST_GUILESS_MAIN(TestThemeEditorRules)
#include "tst_theme_editor_rules.moc"
