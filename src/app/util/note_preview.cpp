#include "app/util/note_preview.h"

#include <QRegularExpression>
#include <QStringList>

QString bodyAfterTitle(const QString& body) {
  const QStringList lines = body.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (!lines[i].trimmed().isEmpty()) return lines.mid(i + 1).join(QLatin1Char('\n'));
  }
  return QString();
}

namespace {

QRegularExpression unicode(const QString& pattern) {
  return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}
}  // namespace

QString markdownSnippet(const QString& markdown, int maxLen) {
  static const QRegularExpression fence = unicode(QStringLiteral("```[\\s\\S]*?```"));
  static const QRegularExpression image = unicode(QStringLiteral("!\\[[^\\]]*\\]\\([^)]*\\)"));
  static const QRegularExpression link = unicode(QStringLiteral("\\[([^\\]]*)\\]\\([^)]*\\)"));
  static const QRegularExpression heading = unicode(QStringLiteral("^#{1,6}\\s+"));
  static const QRegularExpression quote = unicode(QStringLiteral("^>\\s+"));
  static const QRegularExpression bullet = unicode(QStringLiteral("^[-*+]\\s+"));
  static const QRegularExpression number = unicode(QStringLiteral("^\\d+\\.\\s+"));
  static const QRegularExpression marks = unicode(QStringLiteral("[*_`~]"));
  static const QRegularExpression spaces = unicode(QStringLiteral("\\s+"));

  QString text = markdown;
  text.replace(fence, QStringLiteral(" "));
  text.replace(image, QStringLiteral(" "));
  text.replace(link, QStringLiteral("\\1"));

  QStringList kept;
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    QString line = raw.trimmed();
    if (line.isEmpty()) continue;
    for (const QRegularExpression* marker : {&heading, &quote, &bullet, &number}) {
      const auto m = marker->match(line);
      if (m.hasMatch()) line.remove(0, m.capturedLength());
    }
    kept << line;
  }
  QString out = kept.join(QLatin1Char(' '));
  out.remove(marks);
  out.replace(spaces, QStringLiteral(" "));
  out = out.trimmed();
  if (out.size() <= maxLen) return out;

  QString cut = out.left(qMax(0, maxLen));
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
