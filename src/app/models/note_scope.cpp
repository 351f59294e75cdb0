/*
 * Decides whether a note belongs to a scope, counting an empty status as no status.
 */
#include "app/models/note_scope.h"

#include "app/models/note.h"

bool NoteScope::includes(const Note& note) const {
  switch (_value) {
    case all:
      return true;
    case notes:
      return !note.status || note.status->isEmpty();
    case tasks:
      return note.status && !note.status->isEmpty();
  }
  return true;
}

