#include "app/util/note_row_text.h"

#include <QStringList>
#include <algorithm>

#include "app/models/note.h"
#include "app/util/note_preview.h"
#include "app/util/shown_text.h"
#include "app/util/task_display.h"

namespace {
constexpr qsizetype kPreviewContext = 60;
// The first prefix of a body a search preview looks at.
constexpr qsizetype kPreviewPrefix = 1024;
const QChar kEllipsis(0x2026);
}  // namespace

QString noteRowTitle(const Note& note) {
  return note.title.isEmpty() ? QStringLiteral("(untitled)") : withoutBidiControls(note.title);
}

QString noteRowSnippet(const Note& note) {
  if (note.body && !note.body->trimmed().isEmpty()) {
    const QString snippet = withoutBidiControls(markdownSnippet(bodyAfterTitle(*note.body)));
    if (!snippet.isEmpty()) return snippet;
  }
  return note.published ? QStringLiteral("Published note") : QStringLiteral("Draft");
}

namespace {
// Where the body after its title line begins: after the first line that is not blank, as
// bodyAfterTitle cuts it; the body's end when that line is its last or every line is blank.
qsizetype afterTitleStart(const QString& body) {
  qsizetype from = 0;
  while (from < body.size()) {
    qsizetype end = body.indexOf(u'\n', from);
    if (end < 0) end = body.size();
    if (!QStringView(body).sliced(from, end - from).trimmed().isEmpty())
      return std::min(end + 1, body.size());
    from = end + 1;
  }
  return body.size();
}

// What "\s" matches with Unicode properties (PCRE2's \p{Zs}, \h and \v): none of them
// lies beyond the basic plane.
bool collapsesToBlank(char16_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Each run of white space made one blank, as replacing "\s+" with Unicode properties does,
// in one pass: a card's text of 1 KB holds a few hundred runs, and the expression's
// replacement costs about as much as the rest of the card's preview for each.
QString collapseWhiteSpace(QStringView text) {
  QString out(text.size(), Qt::Uninitialized);
  char16_t* to = reinterpret_cast<char16_t*>(out.data());
  char16_t* const start = to;
  bool inRun = false;
  for (const QChar c : text) {
    const bool blank = collapsesToBlank(c.unicode());
    if (!blank) *to++ = c.unicode();
    else if (!inRun) *to++ = u' ';
    inRun = blank;
  }
  out.truncate(to - start);
  return out;
}

// An end for a prefix of `text` no shorter than `length` whose last character is a letter or
// a digit (never white space, never half of a pair): the prefix then collapses into a prefix of
// the whole text collapsed. The text's end when there is none.
qsizetype prefixEnd(QStringView text, qsizetype length) {
  for (qsizetype at = length; at < text.size(); ++at) {
    const QChar c = text.at(at - 1);
    if (!c.isSurrogate() && c.isLetterOrNumber()) return at;
  }
  return text.size();
}
}  // namespace

QString noteRowPreview(const Note& note, const QString& query) {
  const QString q = query.trimmed();
  if (!q.isEmpty() && note.body) {
    const QString& body = *note.body;
    const QStringView after = QStringView(body).sliced(afterTitleStart(body));
    const QString needle = q.toLower();
    qsizetype first = kPreviewPrefix;
    if (std::none_of(needle.cbegin(), needle.cend(), [](QChar c) { return c.isSpace(); })) {
      // Without white space in the query, the collapse neither makes nor breaks a match:
      // the body as it stands tells whether there is one, and about where.
      const qsizetype at = after.toString().toLower().indexOf(needle);
      if (at < 0) return noteRowSnippet(note);
      first = std::max(first, at + needle.size() + 2 * kPreviewContext);
    }
    // A long body is looked at from its start in growing prefixes: a match in the first
    // that holds it with its context after it is the whole body's first one, the same
    // preview, without the collapse of 50 KB for every card.
    for (qsizetype length = first;; length *= 2) {
      const qsizetype end = prefixEnd(after, length);
      const bool whole = end == after.size();
      QString text = collapseWhiteSpace(after.first(end));
      if (whole) {
        text = text.trimmed();
      } else {
        qsizetype lead = 0;
        while (lead < text.size() && text.at(lead).isSpace()) ++lead;
        text.remove(0, lead);
      }
      const qsizetype p = text.toLower().indexOf(needle);
      if (p >= 0 && (whole || p + q.size() + kPreviewContext < text.size())) {
        const qsizetype start = qBound<qsizetype>(0, p - kPreviewContext, text.size());
        const qsizetype stop = qBound<qsizetype>(0, p + q.size() + kPreviewContext, text.size());
        QString out = text.mid(start, stop - start);
        if (start > 0) out.prepend(kEllipsis);
        if (stop < text.size()) out.append(kEllipsis);
        return withoutBidiControls(out);
      }
      if (whole) break;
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
  return QStringLiteral("No notes yet. Click \uFF0B to write one.");
}

QString rescheduleTargetLabel(RescheduleTarget target) {
  switch (target) {
    case RescheduleTarget::today:
      return QStringLiteral("Today");
    case RescheduleTarget::tomorrow:
      return QStringLiteral("Tomorrow");
    case RescheduleTarget::in3Days:
      return QStringLiteral("In 3 days");
    case RescheduleTarget::inWeek:
      return QStringLiteral("In 1 week");
    case RescheduleTarget::inMonth:
      break;
  }
  return QStringLiteral("In 1 month");
}
