#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <optional>

#include "app/util/app_icons.h"

// One place for the words, colours and icons of a task's status and the short text
// of its due date, so every screen shows tasks alike. Statuses compare exactly.

QString taskStatusLabel(const QString& status);
QColor taskStatusColor(const QString& status);
AppIcon taskStatusIcon(const QString& status);
bool taskStatusClosed(const QString& status);

// A task given a date leaves the inbox: none and "inbox" become "todo".
QString scheduledStatus(const std::optional<QString>& status);

// Both times are local; the day difference is between calendar dates.
std::optional<QString> dueLabel(const std::optional<QDateTime>& due, const QDateTime& now, bool closed);
bool dueIsOverdue(const std::optional<QDateTime>& due, const QDateTime& now, bool closed);

// The accessibility label of a status pill: "To-do", "To-do, due Tomorrow", "Doing, overdue".
QString taskStatusPillSemantics(const QString& status, const std::optional<QString>& dueText);

inline constexpr QRgb kOverdueColor = 0xFFE05656;
