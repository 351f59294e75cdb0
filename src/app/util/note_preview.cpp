#include "app/util/note_preview.h"

#include <QStringList>

QString bodyAfterTitle(const QString& body) {
  const QStringList lines = body.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (!lines[i].trimmed().isEmpty()) return lines.mid(i + 1).join(QLatin1Char('\n'));
  }
  return QString();
}

namespace {

// The snippet is read by plain scanning, not by regular expressions: the graph cover makes
// one for every note of a library on each rebuild. The classes below are those of the
// patterns "\s" and "\d" with Unicode properties, which the snippet's rules were first
// written in.

// Unicode separators, tab to carriage return, next line and the Mongolian vowel separator.
bool isBlank(char16_t c) { return QChar::isSpace(c) || c == u'\x180E'; }

// The code point starting at `at` (a lone surrogate stands for itself) and its length.
std::pair<char32_t, qsizetype> codePointAt(QStringView text, qsizetype at) {
  const QChar c = text.at(at);
  if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
    return {QChar::surrogateToUcs4(c, text.at(at + 1)), 2};
  return {c.unicode(), 1};
}

// Where a short needle starts, found by its first character: a search for one character
// is many times as fast as one for a text.
qsizetype find(QStringView text, QStringView needle, qsizetype from = 0) {
  for (qsizetype at = text.indexOf(needle.front(), from); at >= 0; at = text.indexOf(needle.front(), at + 1))
    if (text.mid(at).startsWith(needle)) return at;
  return -1;
}

// Every code block, from a "```" to the next, replaced by a blank; an unclosed one stays.
QString withoutFences(const QString& text) {
  static constexpr QStringView fence(u"```");
  qsizetype open = find(text, fence);
  if (open < 0) return text;
  QString out;
  out.reserve(text.size());
  qsizetype from = 0;
  for (; open >= 0; open = find(text, fence, from)) {
    const qsizetype close = find(text, fence, open + 3);
    if (close < 0) break;
    out += QStringView(text).mid(from, open - from);
    out += QLatin1Char(' ');
    from = close + 3;
  }
  out += QStringView(text).mid(from);
  return out;
}

// Every "[label](target)", or with `image` every "![label](target)", replaced by its label
// (a blank for an image). The label holds no "]" and the target no ")"; both may be empty
// and may span lines.
QString withoutLinks(const QString& text, bool image) {
  const QStringView opening = image ? QStringView(u"![") : QStringView(u"[");
  QString out;
  qsizetype from = 0;
  for (qsizetype at = find(text, opening); at >= 0; at = find(text, opening, at + 1)) {
    const qsizetype label = at + opening.size();
    const qsizetype close = text.indexOf(QLatin1Char(']'), label);
    // Without a "]" (or a ")" after it) no later opening can be closed either.
    if (close < 0) break;
    if (close + 1 >= text.size() || text.at(close + 1) != QLatin1Char('(')) continue;
    const qsizetype end = text.indexOf(QLatin1Char(')'), close + 2);
    if (end < 0) break;
    if (out.isNull()) out.reserve(text.size());
    out += QStringView(text).mid(from, at - from);
    if (image)
      out += QLatin1Char(' ');
    else
      out += QStringView(text).mid(label, close - label);
    from = end + 1;
    at = end;
  }
  if (out.isNull()) return text;
  out += QStringView(text).mid(from);
  return out;
}

// The length of the blanks starting at `at`; 0 when there are none.
qsizetype blanksAt(QStringView line, qsizetype at) {
  qsizetype end = at;
  while (end < line.size() && isBlank(line.at(end).unicode())) ++end;
  return end - at;
}

// The length of a line's leading "#" to "######" and the blanks after them; 0 without.
qsizetype headingMarker(QStringView line) {
  qsizetype hashes = 0;
  while (hashes < line.size() && line.at(hashes) == QLatin1Char('#')) ++hashes;
  if (hashes < 1 || hashes > 6) return 0;
  const qsizetype blanks = blanksAt(line, hashes);
  return blanks ? hashes + blanks : 0;
}

// The length of a leading mark out of `marks` and the blanks after it; 0 without.
qsizetype markMarker(QStringView line, QStringView marks) {
  if (line.isEmpty() || !marks.contains(line.front())) return 0;
  const qsizetype blanks = blanksAt(line, 1);
  return blanks ? 1 + blanks : 0;
}

// The length of a leading "12." (any decimal digits) and the blanks after it; 0 without.
qsizetype numberMarker(QStringView line) {
  qsizetype at = 0;
  while (at < line.size()) {
    const auto [c, size] = codePointAt(line, at);
    if (!QChar::isDigit(c)) break;
    at += size;
  }
  if (at == 0 || at >= line.size() || line.at(at) != QLatin1Char('.')) return 0;
  const qsizetype blanks = blanksAt(line, at + 1);
  return blanks ? at + 1 + blanks : 0;
}

bool isEmphasisMark(QChar c) {
  return c == QLatin1Char('*') || c == QLatin1Char('_') || c == QLatin1Char('`') || c == QLatin1Char('~');
}

}  // namespace

QString markdownSnippet(const QString& markdown, int maxLen) {
  const QString text = withoutLinks(withoutLinks(withoutFences(markdown), true), false);

  // The lines that are not blank, each without its block markers, joined by blanks; the
  // emphasis marks dropped and every run of blanks made one. Nothing written is taken
  // back, so the text stops one character past the cut.
  const qsizetype keep = qMax(0, maxLen);
  QString out(qMin(text.size(), keep + 1), Qt::Uninitialized);
  QChar* const begin = out.data();
  QChar* const full = begin + out.size();
  QChar* at = begin;
  bool blankPending = false;
  for (const QStringView raw : QStringView(text).split(u'\n')) {
    if (at == full) break;
    QStringView line = raw.trimmed();
    if (line.isEmpty()) continue;
    line = line.mid(headingMarker(line));
    line = line.mid(markMarker(line, u">"));
    line = line.mid(markMarker(line, u"-*+"));
    line = line.mid(numberMarker(line));
    blankPending = at != begin;
    for (const QChar c : line) {
      if (isEmphasisMark(c)) continue;
      if (isBlank(c.unicode())) {
        blankPending = true;
        continue;
      }
      if (blankPending && at != begin) {
        *at++ = QLatin1Char(' ');
        if (at == full) break;
      }
      blankPending = false;
      *at++ = c;
      if (at == full) break;
    }
  }
  // A blank still pending at the end is dropped: the text ends trimmed.
  out.truncate(at - begin);
  if (out.size() <= maxLen) return out;

  QString cut = out.left(keep);
  // Never end on half of a surrogate pair: it would show as a broken glyph.
  if (!cut.isEmpty() && cut.back().isHighSurrogate()) cut.chop(1);
  while (!cut.isEmpty() && cut.back().isSpace()) cut.chop(1);
  return cut + QChar(0x2026);
}

QList<HighlightRun> highlightRuns(const QString& text, const QString& query) {
  const QString q = query.trimmed();
  if (q.isEmpty()) return {{text, false}};
  QList<HighlightRun> runs;
  qsizetype from = 0;
  for (;;) {
    // indexOf folds case one unit at a time and answers positions in the text itself.
    const qsizetype at = text.indexOf(q, from, Qt::CaseInsensitive);
    if (at < 0) break;
    if (at > from) runs.append({text.mid(from, at - from), false});
    runs.append({text.mid(at, q.size()), true});
    from = at + q.size();
  }
  runs.append({text.mid(from), false});
  return runs;
}
