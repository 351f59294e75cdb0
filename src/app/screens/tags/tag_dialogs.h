#pragma once

#include <QString>
#include <functional>
#include <optional>

class ModalLayer;
class QWidget;

// The small dialogs of the tag operations. Each opens over the window of `context`,
// turns the answer into a full tag path (or a yes or no) and completes `done` when it
// closes; `done` is not called when `context` has gone by then.

// The name of a new tag under `parent` (empty: the top level).
ModalLayer* showNewTagDialog(QWidget* context, const QString& parent, std::function<void(std::optional<QString>)> done);
// The new last segment of a tag; the nesting stays.
ModalLayer* showRenameTagDialog(QWidget* context, const QString& path, std::function<void(std::optional<QString>)> done);
// The new parent of a tag (blank: the top level).
ModalLayer* showMoveTagDialog(QWidget* context, const QString& path, std::function<void(std::optional<QString>)> done);
// True only when the user confirmed.
ModalLayer* showDeleteTagDialog(QWidget* context, const QString& path, std::function<void(bool)> done);
