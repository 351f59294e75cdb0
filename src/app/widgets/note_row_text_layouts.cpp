#include "app/widgets/note_row_text_layouts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace {
// Enough for the cards of a few screens; more texts start the cache afresh.
constexpr qsizetype kMaxEntries = 1024;

// Programming fonts join runs of symbols ("<!--", "->", "!=") into one drawn sign; a title
// or preview shows the characters the user wrote. Text is shaped a format range at a time,
// so two such symbols are put in ranges of their own. (A zero-width non-joiner between them
// did the same, but a font lacking that sign draws it from a fallback font, whose height
// moved the line.)
bool joinsInFonts(QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f && !c.isLetterOrNumber(); }

// Neighbouring ranges of one format are shaped as one: every other range is marked.
QTextCharFormat marked(QTextCharFormat format, bool mark) {
  if (mark) format.setProperty(QTextFormat::UserProperty, true);
  return format;
}
}  // namespace

QList<NoteRowTextLayouts::Line> NoteRowTextLayouts::_layOut(const QString& text, const Entry& key) {
  const QFontMetricsF fm(key.font);
  // One line of `piece`, which starts at `start` of the text.
  auto lineOf = [&](const QString& piece, int start) -> Line {
    if (key.plain) return {piece, nullptr};
    QList<QTextLayout::FormatRange> shifted;
    for (const auto& f : key.formats) {
      const int s = qMax(f.start, start) - start;
      const int e = qMin<int>(f.start + f.length, start + int(piece.size())) - start;
      if (e > s) shifted.append({s, e - s, f.format});
    }
    auto layout = std::make_shared<QTextLayout>(piece, key.font);
    layout->setFormats(shifted);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
      line.setLineWidth(key.width);
      line.setPosition(QPointF(0, (key.lineHeight - line.height()) / 2));
    }
    layout->endLayout();
    return {piece, std::move(layout)};
  };

  // Measured once: each measure shapes the whole text.
  const auto oneLine = [&](double advance) {
    const QString piece = advance <= key.width ? text : fm.elidedText(text, Qt::ElideRight, key.width);
    return QList<Line>{lineOf(piece, 0)};
  };
  // A line break inside the text would end the wrap's first line early: such a text is
  // measured first, as is a title.
  const bool breaksInside = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
  });
  if (key.maxLines == 1 || breaksInside) {
    const double advance = fm.horizontalAdvance(text);
    if (key.maxLines == 1 || advance <= key.width) return oneLine(advance);
  }
  // Wrap to find where the lines break; the last one takes the rest, cut. The wrap also
  // tells a text that fits on one line, without measuring it on its own first.
  QTextLayout wrapped(text, key.font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  wrapped.setTextOption(option);
  wrapped.beginLayout();
  QList<QPair<int, int>> breaks;  // start, length
  for (int i = 0; i < key.maxLines; ++i) {
    QTextLine line = wrapped.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(key.width);
    breaks.append({line.textStart(), line.textLength()});
  }
  wrapped.endLayout();
  if (breaks.size() <= 1) {
    // One line holding the whole text, nothing hanging past its end: it fits. Anything else
    // (a line of one piece too wide to break, white space at its end) is measured.
    const bool fits = breaks.size() == 1 && breaks[0].second == text.size() &&
                      (text.isEmpty() || !text.back().isSpace()) && wrapped.lineAt(0).naturalTextWidth() <= key.width;
    return fits ? QList<Line>{lineOf(text, 0)} : oneLine(fm.horizontalAdvance(text));
  }
  QList<Line> lines;
  for (int i = 0; i < breaks.size(); ++i) {
    const int start = breaks[i].first;
    const bool last = i == breaks.size() - 1;
    const QString piece =
        last ? fm.elidedText(text.mid(start), Qt::ElideRight, key.width) : text.mid(start, breaks[i].second);
    lines.append(lineOf(piece, start));
  }
  return lines;
}

void NoteRowTextLayouts::draw(QPainter* p, const QPointF& origin, double width, const QList<StyledRun>& runs,
                              const QFont& font, double lineHeight, int maxLines) {
  Entry key;
  QString text;
  int filled = 0;
  bool split = false;
  bool mark = false;
  for (const StyledRun& run : runs) {
    if (run.text.isEmpty()) continue;
    qsizetype start = text.size();
    for (const QChar c : run.text) {
      if (text.size() > start && joinsInFonts(c) && joinsInFonts(text.back())) {
        key.formats.append({int(start), int(text.size() - start), marked(run.format, mark)});
        start = text.size();
        mark = !mark;
        split = true;
      }
      text += c;
    }
    key.formats.append({int(start), int(text.size() - start), marked(run.format, mark)});
    mark = !mark;
    ++filled;
  }
  // The first run is never a match: text made of it alone has no emphasis, and is drawn
  // the plain way unless its symbols must be kept apart.
  key.plain = !split && (filled == 0 || (filled == 1 && !runs.first().text.isEmpty()));
  key.setsPen = key.plain && !runs.isEmpty();
  if (key.setsPen) key.plainColor = runs.first().format.foreground().color();
  key.font = font;
  key.width = width;
  key.lineHeight = lineHeight;
  key.maxLines = maxLines;

  QList<Entry>& entries = _byText[text];
  const Entry* found = nullptr;
  for (const Entry& e : std::as_const(entries)) {
    if (e.plain == key.plain && e.setsPen == key.setsPen && e.plainColor == key.plainColor &&
        e.width == width && e.lineHeight == lineHeight && e.maxLines == maxLines && e.font == font &&
        e.formats == key.formats) {
      found = &e;
      break;
    }
  }
  if (!found) {
    if (_entries >= kMaxEntries) {
      _byText.clear();
      _entries = 0;
      return draw(p, origin, width, runs, font, lineHeight, maxLines);
    }
    key.lines = _layOut(text, key);
    entries.append(std::move(key));
    ++_entries;
    found = &entries.last();
  }

  if (found->setsPen) {
    p->setFont(font);
    p->setPen(found->plainColor);
  }
  for (qsizetype i = 0; i < found->lines.size(); ++i) {
    const Line& line = found->lines.at(i);
    const double y = origin.y() + double(i) * lineHeight;
    if (line.layout)
      line.layout->draw(p, QPointF(origin.x(), y));
    else
      p->drawText(QRectF(origin.x(), y, width + 1, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line.piece);
  }
}
