#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "app/widgets/actions_popup.h"

class EditorCore;
class QWidget;

// The "Task" menu of the open note: its status, due date and reminder, and "Not a task".
// Every choice writes through EditorCore::setTask; dates are picked as local days (a
// reminder also at a time of day) in the standard pickers.
class TaskMenu {
 public:
  // The rows for a note with this status and these fields set, the current status checked.
  static QList<PopupAction<QString>> rows(const std::optional<QString>& status, bool hasDue, bool hasReminder);

  // Opens the menu over `pane`, under `anchor`, applies the choice, and then gives the
  // document the focus back while the pane is shown.
  static void open(QWidget* pane, QWidget* anchor, EditorCore* core);

  // The chosen day as stored (local midnight in UTC), or none when the picker was dismissed.
  static void pickDate(QWidget* context, const QString& title, const std::optional<QString>& current,
                       std::function<void(std::optional<QString>)> done);
  // A day, then a time of day (proposed at 09:00), as stored; none when either was dismissed.
  static void pickDateTime(QWidget* context, const std::optional<QString>& current,
                           std::function<void(std::optional<QString>)> done);
};
