#include "app/util/note_row_text.h"

#include <QRegularExpression>
#include <QStringList>

#include "app/models/note.h"
#include "app/util/note_preview.h"
#include "app/util/task_display.h"

namespace {
constexpr qsizetype kPreviewContext = 60;
const QChar kEllipsis(0x2026);
}  // namespace

QString noteRowTitle(const Note& note) {
  return note.title.isEmpty() ? QStringLiteral("(untitled)") : note.title;
}

QString noteRowSnippet(const Note& note) {
  if (note.body && !note.body->trimmed().isEmpty()) {
    const QString snippet = markdownSnippet(bodyAfterTitle(*note.body));
    if (!snippet.isEmpty()) return snippet;
  }
  return note.published ? QStringLiteral("Published note") : QStringLiteral("Draft");
}

QString noteRowPreview(const Note& note, const QString& query) {
  const QString q = query.trimmed();
  if (!q.isEmpty() && note.body) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString text = bodyAfterTitle(*note.body);
    text.replace(spaces, QStringLiteral(" "));
    text = text.trimmed();
    const qsizetype p = text.toLower().indexOf(q.toLower());
    if (p >= 0) {
      const qsizetype start = qBound<qsizetype>(0, p - kPreviewContext, text.size());
      const qsizetype end = qBound<qsizetype>(0, p + q.size() + kPreviewContext, text.size());
      QString out = text.mid(start, end - start);
      if (start > 0) out.prepend(kEllipsis);
      if (end < text.size()) out.append(kEllipsis);
      return out;
    }
  }
  return noteRowSnippet(note);
}

QString noteRowSemanticLabel(const Note& note, bool shared, const QString& dateText, const QDateTime& now) {
  QStringList parts;
  parts << (note.title.isEmpty() ? QStringLiteral("Untitled note") : note.title);
  const QString status = note.status.value_or(QString());
  if (!status.isEmpty()) {
    parts << taskStatusLabel(status);
    if (const auto due = dueLabel(note.dueAt(), now, taskStatusClosed(status)))
      parts << (*due == QLatin1String("Overdue") ? QStringLiteral("overdue") : QStringLiteral("due ") + *due);
  }
  if (note.pinned) parts << QStringLiteral("in Canopy");
  if (note.published) parts << QStringLiteral("published");
  if (shared) parts << QStringLiteral("shared");
  parts << dateText;
  return parts.join(QStringLiteral(", "));
}

QString noteListEmptyMessage(const std::optional<QString>& activeTag, const QString& query) {
  if (activeTag) return QStringLiteral("No notes tagged \"%1\".").arg(*activeTag);
  if (!query.isEmpty()) return QStringLiteral("No matches for \"%1\".").arg(query);
  return QStringLiteral("No notes yet. Tap \uFF0B to write one.");
}

QString rescheduleTargetLabel(RescheduleTarget target) {
  switch (target) {
    case RescheduleTarget::today: return QStringLiteral("Today");
    case RescheduleTarget::tomorrow: return QStringLiteral("Tomorrow");
    case RescheduleTarget::in3Days: return QStringLiteral("In 3 days");
    case RescheduleTarget::inWeek: return QStringLiteral("In 1 week");
    case RescheduleTarget::inMonth: break;
  }
  return QStringLiteral("In 1 month");
}
