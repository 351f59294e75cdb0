/*
 * Offers the task fields of a note in a popup and writes the chosen change back to the editor
 * core. open() builds the rows from the current fields and decodes the chosen id, and the date
 * choices go through one or two picker dialogs first. setTask() takes the status, due date and
 * reminder together, so a change to one field passes the current values of the others along. Popup
 * and pickers answer through callbacks that check guarded pointers, and both a dismissal and a
 * finished write lead to `finish`, which refocuses the editor.
 */
#include "app/screens/editor/task_menu.h"

#include <QPointer>

#include "app/state/editor_core.h"
#include "app/state/task_dates.h"
#include "app/util/task_display.h"
#include "app/util/time_utils.h"
#include "app/widgets/date_picker_dialog.h"
#include "app/widgets/glass_card.h"
#include "app/widgets/time_picker_dialog.h"

namespace {
// Marks the ids that carry a status: "status:doing" is cut after the 7 characters of the prefix
// and gives "doing".
const QString kStatusPrefix = QStringLiteral("status:");

bool shown(const QPointer<QWidget>& pane) { return pane && pane->isVisible(); }
}  // namespace

QList<PopupAction<QString>> TaskMenu::rows(const std::optional<QString>& status, bool hasDue, bool hasReminder) {
  QList<PopupAction<QString>> out;
  for (const char* s : {"inbox", "todo", "doing", "waiting", "done", "cancelled"}) {
    const QString value = QString::fromLatin1(s);
    PopupAction<QString> row{kStatusPrefix + value, taskStatusLabel(value), taskStatusIcon(value)};
    // A note without a status equals none of the values, so no row is checked.
    if (status == value) row.trailing = AppIcon::check;
    out << row;
  }
  out << PopupAction<QString>{QStringLiteral("due"),
                              hasDue ? QStringLiteral("Change due date…") : QStringLiteral("Set due date…"),
                              AppIcon::calendar};
  if (hasDue) out << PopupAction<QString>{QStringLiteral("due_clear"), QStringLiteral("Clear due date"), AppIcon::eventBusy};
  out << PopupAction<QString>{QStringLiteral("remind"),
                              hasReminder ? QStringLiteral("Change reminder…") : QStringLiteral("Set reminder…"),
                              AppIcon::notification};
  if (hasReminder)
    out << PopupAction<QString>{QStringLiteral("remind_clear"), QStringLiteral("Clear reminder"),
                                AppIcon::notificationsOff};
  PopupAction<QString> clear{QStringLiteral("clear"), QStringLiteral("Not a task"), AppIcon::removeCircle};
  // This choice drops the status, due date and reminder at once, so its row is marked as
  // destructive.
  clear.destructive = true;
  out << clear;
  return out;
}

// `core` must not be null: its fields are read for the rows before the guarded pointer comes into
// play.
void TaskMenu::open(QWidget* pane, QWidget* anchor, EditorCore* core) {
  PopupOptions options;
  options.title = QStringLiteral("Task");
  if (const auto rect = anchorRectOf(anchor)) options.anchorRect = QRectF(*rect);
  QPointer<QWidget> host(pane);
  QPointer<EditorCore> editor(core);
  // Shared by the dismissal paths and handed to setTask() as its completion callback. A hidden
  // pane does not take the focus.
  const auto finish = [host, editor] {
    if (shown(host) && editor) editor->refocusEditor();
  };
  showActionsPopup<QString>(
      pane, rows(core->status(), core->dueAtIso().has_value(), core->reminderAtIso().has_value()), options,
      [host, editor, finish](std::optional<QString> value) {
        if (!host || !editor) return;
        if (!value) return finish();
        // The task fields as they are when the choice is applied.
        const auto setTask = [editor, finish](const std::optional<QString>& status, const std::optional<QString>& due,
                                              const std::optional<QString>& reminder,
                                              std::optional<qint64> priority = std::nullopt) {
          if (!editor) return;
          editor->setTask(status, due, reminder, priority, finish);
        };
        if (value->startsWith(kStatusPrefix))
          return setTask(value->mid(kStatusPrefix.size()), editor->dueAtIso(), editor->reminderAtIso());
        if (*value == QLatin1String("due"))
          return pickDate(host, QStringLiteral("Due date"), editor->dueAtIso(),
                          [editor, setTask, finish](std::optional<QString> day) {
                            if (!editor) return;
                            if (!day) return finish();
                            // A new date also passes the status through scheduledStatus(), as does
                            // a new reminder below; clearing either one keeps the status as it is.
                            setTask(scheduledStatus(editor->status()), day, editor->reminderAtIso());
                          });
        if (*value == QLatin1String("due_clear")) return setTask(editor->status(), std::nullopt, editor->reminderAtIso());
        if (*value == QLatin1String("remind"))
          return pickDateTime(host, editor->reminderAtIso(), [editor, setTask, finish](std::optional<QString> at) {
            if (!editor) return;
            if (!at) return finish();
            setTask(scheduledStatus(editor->status()), editor->dueAtIso(), at);
          });
        if (*value == QLatin1String("remind_clear")) return setTask(editor->status(), editor->dueAtIso(), std::nullopt);
        // The one choice that passes a priority. The other calls leave it at none.
        if (*value == QLatin1String("clear")) return setTask(std::nullopt, std::nullopt, std::nullopt, 0);
        finish();
      });
}

void TaskMenu::pickDate(QWidget* context, const QString& title, const std::optional<QString>& current,
                        std::function<void(std::optional<QString>)> done) {
  // The pickable range and the first selected day are worked out from the local date, which near
  // midnight can differ from the UTC date.
  const QDateTime now = currentUtc().toLocalTime();
  const TaskDates::Range range = TaskDates::pickableRange(now.date());
  showDatePickerDialog(context, title, range.first, range.last, TaskDates::initialDay(current, now),
                       [done = std::move(done)](std::optional<QDate> day) {
                         // A dismissed picker is reported as none, which callers must not take for
                         // a request to clear the date: clearing has its own rows.
                         done(day ? std::optional<QString>(TaskDates::dayIso(*day)) : std::nullopt);
                       });
}

void TaskMenu::pickDateTime(QWidget* context, const std::optional<QString>& current,
                            std::function<void(std::optional<QString>)> done) {
  QPointer<QWidget> host(context);
  pickDate(context, QStringLiteral("Reminder"), current, [host, done](std::optional<QString> day) {
    // The pane may have been hidden while the day was picked; the time picker then stays closed
    // and the whole choice counts as dismissed.
    if (!day || !shown(host)) return done(std::nullopt);
    // The current reminder feeds the day picker alone, so the proposed time does not depend on it.
    showTimePickerDialog(host, QStringLiteral("Reminder time"), TaskDates::reminderStartTime(),
                         [day, done](std::optional<QTime> time) {
                           // Day and time are stored together or not at all: dismissing the time
                           // picker drops the chosen day too.
                           done(time ? TaskDates::dayTimeIso(*day, *time) : std::nullopt);
                         });
  });
}
