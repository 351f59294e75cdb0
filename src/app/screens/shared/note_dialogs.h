#pragma once

#include <QRect>
#include <QString>
#include <functional>
#include <optional>

#include "app/models/note_template.h"
#include "app/util/app_icons.h"

class ModalLayer;
class QWidget;

// The shared note dialogs. Each opens as a modal layer over the window of `context`
// and completes its callback when it closes; none nests an event loop. A callback is
// not called when `context` is gone by then (the screen closed meanwhile).

// Asks before a note goes to the trash; true: go ahead. With the "confirmTrash"
// setting off, answers true at once and shows nothing (the result is then nullptr).
ModalLayer* confirmTrashNote(QWidget* context, const QString& noteTitle, std::function<void(bool)> done);

// Asks before a note of the server's trash is deleted for good; true: delete it. Any
// way of closing other than "Delete forever" answers false.
ModalLayer* confirmPurgeNote(QWidget* context, const QString& noteTitle, std::function<void(bool)> done);

// Asks before the program ends while the last edit is neither stored nor kept beside the
// library; true: quit anyway. "Keep Corvel Open" is the default, and Escape's answer.
ModalLayer* confirmQuitUnsaved(QWidget* context, std::function<void(bool)> done);

// "New from template": the built-in and saved templates in a centred actions popup.
ModalLayer* showNoteTemplatePicker(QWidget* context, std::function<void(std::optional<NoteTemplate>)> done);

// "Save as template": asks for a name and saves the body as a custom template; none
// when cancelled or when the name is empty.
ModalLayer* showSaveNoteTemplateDialog(QWidget* context, const QString& body,
                                       const std::optional<QString>& suggestedName,
                                       std::function<void(std::optional<NoteTemplate>)> done);

// Where the share sheet of `context` is anchored, in window coordinates: the
// control's own rectangle, or 40 × 40 near the window's top-right corner.
QRect shareOriginFromContext(const QWidget* context);

// The picker's icon of a template.
AppIcon templateIcon(NoteTemplateIcon icon);
