#pragma once

#include <QList>
#include <memory>

#include "app/models/note.h"

// A loaded note shared by the lists that show it (the device's list, the shown list, the
// view's rows): a reload that moves one note copies pointers, not 100,000 notes.
using SharedNote = std::shared_ptr<const Note>;

inline QList<SharedNote> shareNotes(QList<Note>&& notes) {
  QList<SharedNote> shared;
  shared.reserve(notes.size());
  for (Note& note : notes) shared.append(std::make_shared<const Note>(std::move(note)));
  notes.clear();
  return shared;
}
