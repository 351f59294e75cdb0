/*
 * Checks that NoteRowTextLayouts paints the same pixels as a reference routine that lays the text
 * out on every call. Both draw the same runs onto equal white images, which are compared whole, so
 * a shift of one pixel or another colour fails. One test draws twice with the same object, to
 * cover a kept layout as well as a new one, and then at a smaller width. The other draws with the
 * reference one character at a time, to get a picture in which no symbols are joined.
 */
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QtTest>
#include <cmath>

#include "app/widgets/note_row_text_layouts.h"

namespace {
// The cards' text as it was drawn when every paint laid it out anew: the kept layouts
// must draw the same pixels.
void drawAfresh(QPainter* p, const QPointF& origin, double width, const QList<StyledRun>& runs,
                const QFont& font, double lineHeight, int maxLines) {
  QString text;
  QList<QTextLayout::FormatRange> formats;
  int filled = 0;
  for (const StyledRun& run : runs) {
    // Empty runs add no range and are not counted: "", "Budget", " review of the year" gives
    // filled = 2, with ranges starting at 0 and 6.
    if (run.text.isEmpty()) continue;
    formats.append({int(text.size()), int(run.text.size()), run.format});
    text += run.text;
    ++filled;
  }
  // Plain text is drawn in the colour of the first run. A single filled run behind an empty one is
  // not plain, because its format is not the one runs.first() would give.
  const bool plain = filled == 0 || (filled == 1 && !runs.first().text.isEmpty());
  const QFontMetricsF fm(font);
  if (plain && !runs.isEmpty()) {
    p->setFont(font);
    p->setPen(runs.first().format.foreground().color());
  }
  // piece is the text to draw, start its place in the whole text, which the format ranges refer
  // to, and i its line number.
  auto drawLine = [&](const QString& piece, int start, int i) {
    const double y = origin.y() + i * lineHeight;
    if (plain) {
      p->drawText(QRectF(origin.x(), y, width + 1, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, piece);
      return;
    }
    QList<QTextLayout::FormatRange> shifted;
    // Cuts each range to the piece and counts it from the piece's start. For a piece of 5
    // characters starting at 2, the range 0 to 4 becomes 0 to 2 and the range 4 to 10 becomes 2 to
    // 5. A range wholly outside the piece gives e <= s and is dropped.
    for (const auto& f : formats) {
      const int s = qMax(f.start, start) - start;
      const int e = qMin<int>(f.start + f.length, start + int(piece.size())) - start;
      if (e > s) shifted.append({s, e - s, f.format});
    }
    QTextLayout layout(piece, font);
    layout.setFormats(shifted);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, (lineHeight - line.height()) / 2));
    }
    layout.endLayout();
    layout.draw(p, QPointF(origin.x(), y));
  };
  if (maxLines == 1 || fm.horizontalAdvance(text) <= width) {
    // With more than one line allowed this is reached only by text that fits, so the cut here
    // happens only when maxLines is 1.
    drawLine(fm.horizontalAdvance(text) <= width ? text : fm.elidedText(text, Qt::ElideRight, width), 0, 0);
    return;
  }
  // No formats are set on this layout, so the line breaks are found in the base font; bold runs
  // come in only when drawLine() draws the pieces.
  QTextLayout wrapped(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  wrapped.setTextOption(option);
  wrapped.beginLayout();
  QList<QPair<int, int>> lines;
  for (int i = 0; i < maxLines; ++i) {
    QTextLine line = wrapped.createLine();
    if (!line.isValid()) break;
    // The width decides where the line breaks, so it has to be set before the start and length are
    // read.
    line.setLineWidth(width);
    lines.append({line.textStart(), line.textLength()});
  }
  wrapped.endLayout();
  for (int i = 0; i < lines.size(); ++i) {
    const int start = lines[i].first;
    const bool last = i == lines.size() - 1;
    // The last line is given all the text that remains, not just its own length. That way
    // elidedText() sees what did not fit and adds the ellipsis; if the rest fits, it comes back
    // unchanged.
    drawLine(last ? fm.elidedText(text.mid(start), Qt::ElideRight, width) : text.mid(start, lines[i].second),
             start, i);
  }
}

QImage canvas() {
  QImage image(360, 80, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so without the fill two canvases could differ before
  // anything is drawn.
  image.fill(Qt::white);
  return image;
}
}  // namespace

class TestNoteRowTextLayouts : public QObject {
  Q_OBJECT

 private slots:
  void drawsAsLaidOutAfresh_data() {
    QTest::addColumn<QStringList>("texts");  // runs: base, match, base, ...
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<double>("width");
    const QString longText =
        "A long paragraph that goes on and on so that the preview needs two lines and is cut "
        "with an ellipsis at the end of the second one, and more.";
    QTest::newRow("plain, one line") << QStringList{"Quarterly plan"} << 1 << 300.0;
    QTest::newRow("plain, cut on one line") << QStringList{longText} << 1 << 200.0;
    QTest::newRow("plain, wrapped and cut") << QStringList{longText} << 2 << 300.0;
    QTest::newRow("a match, one line") << QStringList{"The ", "budget", " review"} << 1 << 300.0;
    QTest::newRow("matches, wrapped and cut")
        << QStringList{"On the ", "budget", longText, "budget", longText} << 2 << 300.0;
    // The empty string puts "Budget" at index 1, and odd indexes are the ones that get the match
    // format.
    QTest::newRow("a match first") << QStringList{"", "Budget", " review of the year"} << 1 << 300.0;
    QTest::newRow("nothing") << QStringList{} << 2 << 300.0;
    // Previews of two lines that fit on one, or nearly, or end in white space.
    QTest::newRow("plain, fits on the first of two lines") << QStringList{"Quarterly plan"} << 2 << 300.0;
    QTest::newRow("a match, fits on the first of two lines") << QStringList{"The ", "budget", " review"} << 2 << 300.0;
    QTest::newRow("plain, just over one line") << QStringList{"Quarterly plan for the team"} << 2 << 120.0;
    QTest::newRow("white space at the end") << QStringList{"Quarterly plan            "} << 2 << 100.0;
    QTest::newRow("one word wider than the line") << QStringList{"Supercalifragilisticexpialidocious"} << 2 << 60.0;
    QTest::newRow("a line break inside") << QStringList{"Quarterly\nplan"} << 2 << 300.0;
    QTest::newRow("a line separator inside, a match") << QStringList{"Quarterly\u2028plan ", "budget", ""} << 2 << 300.0;
  }
  void drawsAsLaidOutAfresh() {
    QFETCH(QStringList, texts);
    QFETCH(int, maxLines);
    QFETCH(double, width);
    QTextCharFormat base, match;
    base.setForeground(QColor(80, 80, 80));
    match.setForeground(QColor(20, 90, 200));
    match.setFontWeight(QFont::Bold);
    match.setBackground(QColor(200, 220, 250));
    QList<StyledRun> runs;
    for (qsizetype i = 0; i < texts.size(); ++i) runs.append({texts[i], i % 2 ? match : base});
    QFont font;
    font.setPixelSize(13);
    const QPointF origin(8, 6);

    QImage expected = canvas();
    {
      // The block ends the painter, so the drawing is finished before the image is compared.
      QPainter p(&expected);
      drawAfresh(&p, origin, width, runs, font, 18, maxLines);
    }
    NoteRowTextLayouts layouts;
    // The first draw lays the text out, the second draws the layout it kept.
    for (int pass = 0; pass < 2; ++pass) {
      QImage drawn = canvas();
      {
        QPainter p(&drawn);
        layouts.draw(&p, origin, width, runs, font, 18, maxLines);
      }
      QVERIFY2(drawn == expected, pass == 0 ? "laid out" : "kept");
    }
    // Another width is another layout.
    QImage narrower = canvas(), narrowerAfresh = canvas();
    {
      QPainter p(&narrower), q(&narrowerAfresh);
      // Uses the same object as above, so a layout kept for the wider line must not be drawn here.
      // The data row with a width of 60 arrives with 0, which both routines have to draw alike.
      layouts.draw(&p, origin, width - 60, runs, font, 18, maxLines);
      drawAfresh(&q, origin, width - 60, runs, font, 18, maxLines);
    }
    QVERIFY(narrower == narrowerAfresh);
  }

  // A title such as "<!--" in a programming font shows its four characters, not the one
  // sign the font would join them into.
  void symbolsDrawnAsWritten_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("comment opener") << QStringList{"<!--"};
    QTest::newRow("arrow and not-equal") << QStringList{"a->b!=c"};
    // The same four characters as in the first row, but split over three runs, so the joining has
    // to be prevented across run borders too.
    QTest::newRow("across a match") << QStringList{"<", "!-", "-"};
  }
  void symbolsDrawnAsWritten() {
    QFETCH(QStringList, texts);
    QFont font(QStringLiteral("JetBrains Mono"));
    // Qt replaces a missing font with another family without an error, so the test stops here
    // instead of measuring the wrong font.
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("JetBrains Mono"));
    // A size of a whole-pixel pitch, so that each cell drawn alone starts where it does in the line.
    double pitch = 0.5;
    // The start value of 0.5 makes the loop run at least once. Sizes from 12 to 39 are tried, and
    // the first with a whole-number advance stays set on the font; if none has one, the comparison
    // after the loop fails.
    for (int px = 12; px < 40 && pitch != std::floor(pitch); ++px) {
      font.setPixelSize(px);
      pitch = QFontMetricsF(font).horizontalAdvance(u'x');
    }
    QCOMPARE(pitch, std::floor(pitch));
    QTextCharFormat base;
    base.setForeground(QColor(80, 80, 80));
    QList<StyledRun> runs;
    QString text;
    for (const QString& t : texts) {
      runs.append({t, base});
      text += t;
    }
    const QPointF origin(8, 6);
    QImage drawn = canvas();
    {
      QPainter p(&drawn);
      NoteRowTextLayouts().draw(&p, origin, 300, runs, font, 24, 1);
    }
    QImage oneByOne = canvas(), joined = canvas();
    {
      QPainter p(&oneByOne), q(&joined);
      // Each character gets its own call, so the font never sees its neighbours. With a pitch of
      // 12, the third one starts 24 to the right of the origin.
      for (qsizetype i = 0; i < text.size(); ++i)
        drawAfresh(&p, origin + QPointF(pitch * double(i), 0), 300, {{QString(text[i]), base}}, font, 24, 1);
      drawAfresh(&q, origin, 300, {{text, base}}, font, 24, 1);
    }
    // If the font joined nothing, both reference images would be equal and the last check would
    // prove nothing.
    QVERIFY2(joined != oneByOne, "the font joins these symbols");
    QVERIFY(drawn == oneByOne);
  }
};

QTEST_MAIN(TestNoteRowTextLayouts)
#include "tst_note_row_text_layouts.moc"
