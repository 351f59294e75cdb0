/*
 * Turns a task's status and due date into the label, colour, icon and short date text shown for
 * it. The status lookups share one table and fall back to neutral values for a status it lacks.
 * The due functions compare local calendar dates and ignore the time of day. The pill text joins a
 * status label with a due text in the form dueLabel returns.
 */
#include "app/util/task_display.h"

#include <QLocale>

namespace {
struct StatusInfo {
  const char* status;
  const char* label;
  QRgb color;
  AppIcon icon;
};

constexpr QRgb kSlate = 0xFF7C8B9A;

// The colours are read with fromRgba, which takes the top byte as alpha, so each needs its leading
// FF to be opaque.
constexpr StatusInfo kStatuses[] = {
    {"inbox", "Inbox", kSlate, AppIcon::inboxOutlined},
    {"todo", "To-do", 0xFF4E8CFF, AppIcon::circleOutlined},
    {"doing", "Doing", 0xFFE0922F, AppIcon::timelapseOutlined},
    {"waiting", "Waiting", 0xFF9B6DD6, AppIcon::hourglassEmptyOutlined},
    {"done", "Done", 0xFF3FB36A, AppIcon::checkCircleOutlined},
    {"cancelled", "Cancelled", 0xFF8A8A8A, AppIcon::cancelOutlined},
};

// Points into the static table, so the result stays valid; null for an unknown status, which
// callers must check.
const StatusInfo* find(const QString& status) {
  for (const StatusInfo& info : kStatuses)
    if (status == QLatin1String(info.status)) return &info;
  return nullptr;
}

// Calendar days from now's date to due's date. Counting dates rather than hours keeps
// a week that spans a daylight-saving change at seven days.
qint64 daysUntil(const QDateTime& due, const QDateTime& now) {
  return now.toLocalTime().date().daysTo(due.toLocalTime().date());
}

// The locale is fixed, so month and day names stay English like the labels, whatever the system's
// language.
QString formatted(const QDateTime& due, const char* pattern) {
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(due.toLocalTime().date(), QLatin1String(pattern));
}
}  // namespace

QString taskStatusLabel(const QString& status) {
  const StatusInfo* info = find(status);
  return info ? QString::fromLatin1(info->label) : status;
}

QColor taskStatusColor(const QString& status) {
  const StatusInfo* info = find(status);
  return QColor::fromRgba(info ? info->color : kSlate);
}

AppIcon taskStatusIcon(const QString& status) {
  const StatusInfo* info = find(status);
  return info ? info->icon : AppIcon::labelOutlined;
}

bool taskStatusClosed(const QString& status) {
  return status == QLatin1String("done") || status == QLatin1String("cancelled");
}

QString scheduledStatus(const std::optional<QString>& status) {
  if (!status || *status == QLatin1String("inbox")) return QStringLiteral("todo");
  return *status;
}

std::optional<QString> dueLabel(const std::optional<QDateTime>& due, const QDateTime& now, bool closed) {
  if (!due || !due->isValid()) return std::nullopt;
  const qint64 days = daysUntil(*due, now);
  // With now on 10 March, a task due on 8 March reads "Overdue" while open and "Mar 8" once
  // closed.
  if (days < 0) return closed ? formatted(*due, "MMM d") : QStringLiteral("Overdue");
  if (days == 0) return QStringLiteral("Today");
  if (days == 1) return QStringLiteral("Tomorrow");
  // Two to six days ahead a weekday name is unambiguous; at seven it would be today's own weekday,
  // so the date is shown instead.
  if (days < 7) return formatted(*due, "ddd");
  return formatted(*due, "MMM d");
}

bool dueIsOverdue(const std::optional<QDateTime>& due, const QDateTime& now, bool closed) {
  if (closed || !due || !due->isValid()) return false;
  return daysUntil(*due, now) < 0;
}

QString taskStatusPillSemantics(const QString& status, const std::optional<QString>& dueText) {
  QString label = taskStatusLabel(status);
  if (dueText) {
    label += QStringLiteral(", ");
    // This must match the word dueLabel returns, letter for letter, or the label would read "due
    // Overdue".
    label += *dueText == QLatin1String("Overdue") ? QStringLiteral("overdue") : QStringLiteral("due ") + *dueText;
  }
  return label;
}
