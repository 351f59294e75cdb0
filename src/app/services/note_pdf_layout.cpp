/*
 * Turns a note's Markdown into PDF bytes in stages. render() sorts the source into blocks, build()
 * cuts each block into pieces, slices that know their height and how to paint themselves, and two
 * passes then assign the pieces to pages and paint them. Painting waits for the paging because the
 * footer shows the page total. The writer exists before any text is measured, since line breaks
 * and font metrics are taken against it, and positions are in points from the top left corner of
 * the page.
 */
#include "app/services/note_pdf_layout.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>
#include <functional>
#include <memory>

#include "app/util/assets.h"

namespace {

// A4 in points, and the page's margins.
constexpr qreal kPageWidth = 595.2756;
constexpr qreal kPageHeight = 841.8898;
constexpr qreal kMarginX = 52;
constexpr qreal kMarginY = 54;
// 595.2756 - 2 * 52 = 491.2756 points between the side margins.
constexpr qreal kContentWidth = kPageWidth - 2 * kMarginX;

const QColor kInk(0x1A, 0x1A, 0x1A);
const QColor kAccent(0x2F, 0x8F, 0x57);
const QColor kMuted(0x6B, 0x72, 0x80);
const QColor kRule(0xE2, 0xE8, 0xF0);
const QColor kCodeBackground(0xF3, 0xF5, 0xF4);

const QString kProductName = QStringLiteral("Corvel");
const QString kTextFamily = QStringLiteral("DejaVu Sans");

constexpr qreal kQuoteSize = 12;  // the layout's default text size
constexpr qreal kParagraphLeading = 2;

// The Unicode option lets \s match blanks outside ASCII too, so a list item indented with them is
// still recognised.
QRegularExpression ecma(const char* pattern) {
  return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption);
}

// Leaves trailing blanks alone. render() tests for fences with it, so a fence counts at any
// indent.
QString trimStart(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  return text.mid(i);
}

// The monospace face, registered with the font database once per font.
QString monospaceFamily(const QByteArray& fontData) {
  // Keyed by the font's bytes: a second export with the same font finds the family name here and
  // does not register the font again.
  static QHash<QByteArray, QString> families;
  const auto found = families.constFind(fontData);
  if (found != families.constEnd()) return *found;
  const int id = QFontDatabase::addApplicationFontFromData(fontData);
  const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
  const QString family = names.isEmpty() ? QString() : names.first();
  // A failure is not remembered, so a later call tries the data again. The empty name tells
  // build() to give up.
  if (!family.isEmpty()) families.insert(fontData, family);
  return family;
}

QFont textFont(qreal size, bool bold = false, bool italic = false) {
  QFont font(kTextFamily);
  font.setPointSizeF(size);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

// One slice of the flow that is placed whole: a line of text, a gap, a row.
struct Piece {
  // For a line of text this includes the leading down to the next line.
  qreal height = 0;
  bool gap = false;  // dropped where it would open a page
  int codeGroup = -1;  // pieces of one code block share a background per page
  // Called with the top edge chosen by the paging pass. Empty for gaps and for the padding of code
  // blocks, which only take up room.
  std::function<void(QPainter&, qreal y)> paint;
};

// Collects the pieces in reading order and knows nothing of pages. The device must be set before
// text is laid out, as the layouts measure against it.
struct Flow {
  QPaintDevice* device = nullptr;
  QList<Piece> pieces;
  int codeGroups = 0;

  void gap(qreal height) { pieces.append({height, true, -1, {}}); }

  // The text broken into lines of the given width; each line is one piece.
  std::shared_ptr<QTextLayout> lines(const QString& text, const QFont& font, qreal width, Qt::Alignment align,
                                            qreal leading, QTextOption::WrapMode wrap = QTextOption::WordWrap) {
    // Shared, because the paint closures that draw from this layout run long after the call has
    // returned.
    auto layout = std::make_shared<QTextLayout>(text, font, device);
    QTextOption option(align);
    option.setWrapMode(wrap);
    layout->setTextOption(option);
    layout->beginLayout();
    qreal y = 0;
    while (true) {
      // Invalid once the text is used up. An empty text still gives one line, which keeps the
      // height of a blank line inside a code block.
      QTextLine line = layout->createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      // Relative to the top of this layout, not to the page; textLines() takes the offset off
      // again when it paints.
      line.setPosition(QPointF(0, y));
      y += line.height() + leading;
    }
    layout->endLayout();
    return layout;
  }

  // Adds one piece per line of text at x, painted in colour; extra paints beside the first line.
  void textLines(const QString& text, const QFont& font, const QColor& colour, qreal x, qreal width,
                 Qt::Alignment align = Qt::AlignLeft, qreal leading = 0,
                 std::function<void(QPainter&, qreal y, qreal lineHeight)> besideFirst = {},
                 std::function<void(QPainter&, qreal y, qreal lineHeight)> besideEach = {}, int codeGroup = -1,
                 QTextOption::WrapMode wrap = QTextOption::WordWrap) {
    auto layout = lines(text, font, width, align, leading, wrap);
    const int count = layout->lineCount();
    for (int i = 0; i < count; ++i) {
      const QTextLine line = layout->lineAt(i);
      const qreal top = line.y();
      // The leading belongs to the line above it and the last line has none: three lines of 13
      // with a leading of 2 become pieces of 15, 15 and 13.
      const qreal height = line.height() + (i + 1 < count ? leading : 0);
      Piece piece;
      piece.height = height;
      piece.codeGroup = codeGroup;
      piece.paint = [layout, i, top, x, colour, height, first = i == 0, besideFirst, besideEach](QPainter& p, qreal y) {
        if (first && besideFirst) besideFirst(p, y, height);
        if (besideEach) besideEach(p, y, height);
        // Set after the side painters have run, since the one for bullets switches the pen to the
        // accent colour.
        p.setPen(colour);
        // draw() adds the line's own offset, so it is subtracted first: a line laid out at 15 and
        // placed at 300 is drawn from 285 and lands at 300.
        layout->lineAt(i).draw(&p, QPointF(x, y - top));
      };
      pieces.append(piece);
    }
  }
};

// A piece and the top edge it got on its page. The pointer leads into Flow::pieces, so that list
// must not change between paging and the end of painting.
struct PlacedPiece {
  const Piece* piece;
  qreal y;
};

}  // namespace

std::optional<NotePdfLayout::Resources> NotePdfLayout::loadResources(QString* error) {
  const auto font = ::Assets::read(QStringLiteral("fonts/JetBrainsMono-Regular.ttf"));
  if (!font || font->isEmpty()) {
    if (error) *error = QStringLiteral("The monospace font asset is missing.");
    return std::nullopt;
  }
  Resources resources;
  resources.monospaceFont = *font;
  QImage logo(::Assets::path(QStringLiteral("leaf.png")));
  // An image that cannot be loaded is null and leaves the logo unset, which is no error.
  if (!logo.isNull()) resources.logo = logo;
  return resources;
}

// Links are reduced first, then the marks are removed: "[**Plan**](a.md) `x`" becomes "**Plan**
// `x`" and then "Plan x".
QString NotePdfLayout::plain(const QString& text) {
  static const QRegularExpression link = ecma(R"(\[([^\]]*)\]\([^)]*\))");
  static const QRegularExpression marks = ecma(R"(\*\*|__|\*|_|`)");
  QString out = text;
  out.replace(link, QStringLiteral("\\1"));
  out.remove(marks);
  return out.trimmed();
}

NotePdfBlock NotePdfLayout::bullet(const QString& symbol, const QString& text) {
  NotePdfBlock block;
  // Any symbol but "•" makes a task entry. build() draws both kinds alike, so only the symbol
  // tells done from open.
  block.kind = symbol == QStringLiteral("•") ? NotePdfBlock::Kind::bullet : NotePdfBlock::Kind::taskBullet;
  block.symbol = symbol;
  block.text = text;
  return block;
}

// One source line gives one block; neighbouring lines are not joined, and only a fence spans
// several.
QList<NotePdfBlock> NotePdfLayout::render(const QString& markdown) {
  static const QRegularExpression heading = ecma(R"(^(#{1,6}) (.*)$)");
  static const QRegularExpression task = ecma(R"(^\s*[-*+] \[([ xX])\] (.*)$)");
  static const QRegularExpression bulletLine = ecma(R"(^\s*[-*+] (.*)$)");
  static const QRegularExpression quote = ecma(R"(^> (.*)$)");
  static const QRegularExpression image = ecma(R"(^!\[([^\]]*)\]\()");
  const QString fence = QStringLiteral("```");

  const QStringList lines = markdown.split(QLatin1Char('\n'));
  qsizetype i = 0;
  while (i < lines.size() && lines[i].trimmed().isEmpty()) ++i;
  // build() gives the title a row of its own, so a first-level heading that opens the note is left
  // out of the body. Later ones are kept.
  if (i < lines.size() && lines[i].startsWith(QStringLiteral("# "))) ++i;

  QList<NotePdfBlock> blocks;
  for (; i < lines.size(); ++i) {
    const QString& line = lines[i];
    const QString trimmed = line.trimmed();
    NotePdfBlock block;
    // Tested before the other forms, so that a "# " or "- " inside code is not taken for a heading
    // or a list.
    if (trimStart(line).startsWith(fence)) {
      QStringList code;
      // Steps past the opening fence. The inner loop stops on the closing one, which the for loop
      // then skips; without a closing fence the rest of the note is code.
      ++i;
      while (i < lines.size() && !trimStart(lines[i]).startsWith(fence)) code.append(lines[i++]);
      block.kind = NotePdfBlock::Kind::code;
      block.text = code.join(QLatin1Char('\n'));
    } else if (trimmed.isEmpty()) {
      block.kind = NotePdfBlock::Kind::blank;
    } else if (const auto h = heading.match(line); h.hasMatch()) {
      block.kind = NotePdfBlock::Kind::heading;
      block.level = int(h.capturedLength(1));
      block.text = plain(h.captured(2));
    } else if (const auto t = task.match(line); t.hasMatch()) {
      // The task test has to precede the bullet test, because "- [x] Call" matches both and would
      // otherwise become a bullet reading "[x] Call".
      const bool done = t.captured(1) != QStringLiteral(" ");
      block = bullet(done ? QStringLiteral("☑") : QStringLiteral("☐"), plain(t.captured(2)));
    } else if (const auto b = bulletLine.match(line); b.hasMatch()) {
      block = bullet(QStringLiteral("•"), plain(b.captured(1)));
    } else if (const auto q = quote.match(line); q.hasMatch()) {
      block.kind = NotePdfBlock::Kind::quote;
      block.text = plain(q.captured(1));
    } else if (const auto img = image.match(trimmed); img.hasMatch()) {
      block.kind = NotePdfBlock::Kind::image;
      block.text = img.captured(1);
    } else {
      // Whatever no test claimed, so "1. First" is printed as it stands.
      block.kind = NotePdfBlock::Kind::paragraph;
      block.text = plain(line);
    }
    blocks.append(block);
  }
  return blocks;
}

std::optional<QByteArray> NotePdfLayout::build(const QString& markdown, const QString& title, const Resources& resources,
                                               QString* error) {
  const QString mono = monospaceFamily(resources.monospaceFont);
  if (mono.isEmpty()) {
    if (error) *error = QStringLiteral("The monospace font asset cannot be read.");
    return std::nullopt;
  }

  QByteArray bytes;
  // The writer streams into bytes through this buffer. Both are declared before it and so outlive
  // it.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(72);  // one unit is one point
  // Without page margins the origin is the corner of the sheet; kMarginX and kMarginY are added in
  // the coordinates below.
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                   QPageLayout::Point));
  writer.setTitle(title);
  writer.setCreator(kProductName);

  Flow flow;
  flow.device = &writer;

  // Title row: the logo (26 x 26) and the title, centred on one another.
  {
    const bool hasLogo = resources.logo.has_value();
    // With a logo the title starts at 52 + 26 + 10 = 88 and loses the same 36 points of width;
    // without one it starts at 52.
    const qreal textX = kMarginX + (hasLogo ? 26 + 10 : 0);
    const QString shown = title.trimmed().isEmpty() ? QStringLiteral("Untitled") : title.trimmed();
    auto layout = flow.lines(shown, textFont(22, true), kContentWidth - (textX - kMarginX), Qt::AlignLeft, 0);
    const qreal textHeight = layout->boundingRect().height();
    const qreal rowHeight = std::max<qreal>(hasLogo ? 26 : 0, textHeight);
    const QImage logo = hasLogo ? *resources.logo : QImage();
    // One piece, so a title that wraps stays together. The closure copies what it uses, as it runs
    // after this scope has ended.
    flow.pieces.append({rowHeight, false, -1, [=](QPainter& p, qreal y) {
                          if (!logo.isNull()) {
                            QSizeF size = logo.size();
                            // Keeps the proportions: a 200 x 100 logo becomes 26 x 13 and, in a
                            // row 26 high, sits 6.5 below its top.
                            size.scale(26, 26, Qt::KeepAspectRatio);
                            const QRectF box(kMarginX + (26 - size.width()) / 2, y + (rowHeight - size.height()) / 2,
                                             size.width(), size.height());
                            p.drawImage(box, logo);
                          }
                          p.setPen(kInk);
                          layout->draw(&p, QPointF(textX, y + (rowHeight - textHeight) / 2));
                        }});
  }
  flow.gap(10);
  flow.pieces.append({16, false, -1, [](QPainter& p, qreal y) {
                        p.fillRect(QRectF(kMarginX, y + 7.5, kContentWidth, 1), kRule);
                      }});
  flow.gap(6);

  for (const NotePdfBlock& block : render(markdown)) {
    switch (block.kind) {
      case NotePdfBlock::Kind::heading: {
        const qreal size = block.level == 1 ? 18 : (block.level == 2 ? 15 : 13);
        // Gaps add up instead of merging: a blank line before a heading gives 6 + 8 = 14 points,
        // besides what the block above left below itself.
        flow.gap(8);
        flow.textLines(block.text, textFont(size, true), kAccent, kMarginX, kContentWidth);
        flow.gap(3);
        break;
      }
      case NotePdfBlock::Kind::taskBullet:
      case NotePdfBlock::Kind::bullet: {
        // The symbol stands at 52 + 4 = 56 and the text at 72, where wrapped lines start as well.
        const qreal indent = 4, column = 16;
        const QFont font = textFont(11);
        const QString symbol = block.symbol;
        flow.textLines(block.text, font, kInk, kMarginX + indent + column, kContentWidth - indent - column, Qt::AlignLeft, 0,
                       [symbol, font, indent](QPainter& p, qreal y, qreal) {
                         p.setFont(font);
                         p.setPen(kAccent);
                         const QFontMetricsF metrics(font, p.device());
                         // drawText() takes the baseline, so the ascent is added to the top edge.
                         // With the font of the text, symbol and first line share a baseline.
                         p.drawText(QPointF(kMarginX + indent, y + metrics.ascent()), symbol);
                       });
        flow.gap(3);
        break;
      }
      case NotePdfBlock::Kind::quote: {
        flow.gap(4);
        // The bar is painted beside each line rather than once per quote, so it follows the text
        // when the quote runs on to the next page.
        flow.textLines(block.text, textFont(kQuoteSize, false, true), kMuted, kMarginX + 2.5 + 10, kContentWidth - 12.5,
                       Qt::AlignLeft, 0, {}, [](QPainter& p, qreal y, qreal height) {
                         p.fillRect(QRectF(kMarginX, y, 2.5, height), kAccent);
                       });
        flow.gap(4);
        break;
      }
      case NotePdfBlock::Kind::image: {
        const QString label = QStringLiteral("[image") +
                              (block.text.isEmpty() ? QString() : QStringLiteral(": ") + block.text) +
                              QStringLiteral("]");
        flow.textLines(label, textFont(10, false, true), kMuted, kMarginX, kContentWidth);
        break;
      }
      case NotePdfBlock::Kind::code: {
        QFont font(mono);
        font.setPointSizeF(9.5);
        font.setStyleHint(QFont::Monospace);
        // A number of its own per block keeps two code blocks on one page from sharing a box.
        const int group = flow.codeGroups++;
        flow.gap(6);
        // Padding inside the box. It is not marked as a gap, so it is kept even at the top of a
        // page.
        flow.pieces.append({10, false, group, {}});
        // Each source line wraps on its own so the lines stay as written.
        for (const QString& line : block.text.split(QLatin1Char('\n')))
          flow.textLines(line, font, kInk, kMarginX + 10, kContentWidth - 20, Qt::AlignLeft, 0, {}, {}, group,
                         QTextOption::WrapAtWordBoundaryOrAnywhere);
        flow.pieces.append({10, false, group, {}});
        flow.gap(6);
        break;
      }
      case NotePdfBlock::Kind::blank:
        flow.gap(6);
        break;
      case NotePdfBlock::Kind::paragraph:
        flow.textLines(block.text, textFont(11), kInk, kMarginX, kContentWidth, Qt::AlignJustify, kParagraphLeading);
        flow.gap(4);
        break;
    }
  }

  // First pass: pages. The footer takes its band at the bottom of the content area.
  const QFont footerFont = textFont(9);
  // 8 points of space and one line of footer text.
  const qreal footerHeight = 8 + QFontMetricsF(footerFont, &writer).height();
  const qreal contentBottom = kPageHeight - kMarginY - footerHeight;
  QList<QList<PlacedPiece>> pages(1);
  qreal y = kMarginY;
  for (const Piece& piece : flow.pieces) {
    // A piece that would cross the bottom opens a new page. On a page that is still empty it is
    // placed regardless, so one taller than the content area gets no blank page before it.
    if (y + piece.height > contentBottom && !pages.last().isEmpty()) {
      // A gap that does not fit vanishes without opening a page; the next piece decides that for
      // itself.
      if (piece.gap) continue;
      pages.append(QList<PlacedPiece>());
      y = kMarginY;
    }
    if (piece.gap && pages.last().isEmpty()) continue;
    pages.last().append(PlacedPiece{&piece, y});
    y += piece.height;
  }

  // Second pass: paint, now that the page count is known.
  QPainter painter;
  if (!painter.begin(&writer)) {
    if (error) *error = QStringLiteral("The PDF could not be started.");
    return std::nullopt;
  }
  painter.setRenderHint(QPainter::Antialiasing);
  for (qsizetype n = 0; n < pages.size(); ++n) {
    // begin() has already started the first page.
    if (n > 0) writer.newPage();
    // Code backgrounds first: one rounded box per block and page.
    QHash<int, QRectF> boxes;
    for (const PlacedPiece& placed : pages[n]) {
      if (placed.piece->codeGroup < 0) continue;
      const QRectF band(kMarginX, placed.y, kContentWidth, placed.piece->height);
      // The first band is united with itself and later ones stretch the box: 100 to 110 and 110 to
      // 121 give 100 to 121.
      boxes[placed.piece->codeGroup] = boxes.value(placed.piece->codeGroup, band).united(band);
    }
    for (const QRectF& box : std::as_const(boxes)) {
      QPainterPath path;
      path.addRoundedRect(box, 6, 6);
      painter.fillPath(path, kCodeBackground);
    }
    for (const PlacedPiece& placed : pages[n])
      if (placed.piece->paint) placed.piece->paint(painter, placed.y);

    // Set anew on each page, because the pieces leave their own pen and font on the painter.
    painter.setFont(footerFont);
    painter.setPen(kMuted);
    const QString footer = kProductName + QStringLiteral("  ·  ") + QString::number(n + 1) + QLatin1Char('/') +
                           QString::number(pages.size());
    painter.drawText(QRectF(kMarginX, contentBottom + 8, kContentWidth, footerHeight - 8), Qt::AlignRight | Qt::AlignTop,
                     footer);
  }
  // Ending the painter completes the document, so bytes is whole only after this.
  painter.end();
  buffer.close();
  return bytes;
}

// The reason in error comes from whichever of the two steps failed.
std::optional<QByteArray> buildNotePdf(const QString& markdown, const QString& title, QString* error) {
  const auto resources = NotePdfLayout::loadResources(error);
  if (!resources) return std::nullopt;
  return NotePdfLayout::build(markdown, title, *resources, error);
}
