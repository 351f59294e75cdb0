#pragma once

#include <QString>
#include <optional>

#include "app/models/note_scope.h"
#include "app/models/quick_filter.h"

// The presets of a note composed in the current view.
struct NewNoteContext {
  std::optional<QString> tag;
  std::optional<QString> status;
  std::optional<QString> dueAtIso;
  bool pinned = false;
  bool published = false;

  bool operator==(const NewNoteContext&) const = default;
};

NewNoteContext newNoteContextFor(std::optional<QuickFilter> filter, NoteScope scope, const std::optional<QString>& tag);
