#include "app/services/version_diff.h"

#include <QHash>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QtDebug>

#include "app/services/diff_worker.h"

QString DiffSegment::toString() const {
  return QStringLiteral("(%1, %2)").arg(op).arg(text);
}

size_t qHash(const DiffSegment& segment, size_t seed) {
  return qHashMulti(seed, segment.op, segment.text);
}

namespace {

// Without the diff facility: still a correct diff, only a coarse one.
QList<DiffSegment> wholeTextDiff(const QString& oldText, const QString& newText) {
  if (oldText == newText) return oldText.isEmpty() ? QList<DiffSegment>{} : QList<DiffSegment>{{0, oldText}};
  QList<DiffSegment> out;
  if (!oldText.isEmpty()) out.append({-1, oldText});
  if (!newText.isEmpty()) out.append({1, newText});
  return out;
}

// The diff works on UTF-16 units and may cut a surrogate pair in two (an emoji whose
// second half changed). Move the cut half into the changes, so every segment holds
// whole characters; both texts are reproduced as before.
void normalise(QList<DiffSegment>& segments) {
  for (qsizetype i = 0; i < segments.size(); ++i) {
    if (segments[i].op != 0 || segments[i].text.isEmpty()) continue;
    // An equality ending in a high surrogate: its low half opens each following change.
    if (segments[i].text.back().isHighSurrogate() && i + 1 < segments.size() && segments[i + 1].op != 0) {
      const QChar high = segments[i].text.back();
      segments[i].text.chop(1);
      for (qsizetype j = i + 1; j < segments.size() && segments[j].op != 0; ++j) segments[j].text.prepend(high);
    }
    // An equality starting with a low surrogate: its high half closes each preceding change.
    if (!segments[i].text.isEmpty() && segments[i].text.front().isLowSurrogate() && i > 0 &&
        segments[i - 1].op != 0) {
      const QChar low = segments[i].text.front();
      segments[i].text.remove(0, 1);
      for (qsizetype j = i - 1; j >= 0 && segments[j].op != 0; --j) segments[j].text.append(low);
    }
  }
  segments.removeIf([](const DiffSegment& s) { return s.text.isEmpty(); });
  // An empty piece (the facility leaves one now and then) or an emptied equality can
  // leave two pieces of one kind side by side: merge them, deletions before insertions.
  QList<DiffSegment> merged;
  QString deleted, inserted;
  auto flush = [&] {
    if (!deleted.isEmpty()) merged.append({-1, deleted});
    if (!inserted.isEmpty()) merged.append({1, inserted});
    deleted.clear();
    inserted.clear();
  };
  for (const DiffSegment& s : segments) {
    if (s.op < 0) {
      deleted += s.text;
    } else if (s.op > 0) {
      inserted += s.text;
    } else {
      flush();
      if (!merged.isEmpty() && merged.back().op == 0) {
        merged.back().text += s.text;
      } else {
        merged.append(s);
      }
    }
  }
  flush();
  segments = merged;
}

}  // namespace

QFuture<QList<DiffSegment>> diffSegmentsInBackground(const QString& oldText, const QString& newText,
                                                     const DiffLimits& limits) {
  return DiffWorker::instance().run(oldText, newText, limits).then([oldText, newText](QFuture<QList<DiffSegment>> f) {
    QList<DiffSegment> segments;
    try {
      segments = f.result();
    } catch (const std::exception& e) {
      qWarning() << "version diff:" << e.what();
      return wholeTextDiff(oldText, newText);
    }
    normalise(segments);
    return segments;
  });
}

QList<DiffSegment> diffSegments(const QString& oldText, const QString& newText, const DiffLimits& limits) {
  QFuture<QList<DiffSegment>> f = diffSegmentsInBackground(oldText, newText, limits);
  f.waitForFinished();
  return f.result();
}

StyledText diffText(const QList<DiffSegment>& segments, const DiffColors& colors) {
  QTextCharFormat base;
  base.setFontFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
  base.setFontStyleHint(QFont::Monospace);
  base.setFontFixedPitch(true);
  base.setFontPointSize(12.5);
  base.setForeground(colors.onSurfaceVariant.value_or(colors.onSurface));

  StyledText out;
  out.runs.reserve(segments.size());
  for (const DiffSegment& segment : segments) {
    QTextCharFormat format = base;
    if (segment.op > 0) {
      QColor background = colors.primary;
      background.setAlphaF(0.16f);
      format.setForeground(colors.onSurface);
      format.setBackground(background);
    } else if (segment.op < 0) {
      QColor background = colors.error;
      background.setAlphaF(0.10f);
      format.setForeground(colors.error);
      format.setFontStrikeOut(true);
      format.setBackground(background);
    }
    out.runs.append({segment.text, format});
  }
  return out;
}

void StyledText::writeTo(QTextDocument* document) const {
  document->clear();
  QTextCursor cursor(document);
  QTextBlockFormat block;
  block.setLineHeight(lineHeight * 100.0, QTextBlockFormat::ProportionalHeight);
  cursor.setBlockFormat(block);
  for (const StyledRun& run : runs) cursor.insertText(run.text, run.format);
}
