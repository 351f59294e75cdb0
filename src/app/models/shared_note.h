#pragma once

#include <QList>
#include <QThreadPool>
#include <memory>
#include <utility>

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

// Lets go of `held` (a list of notes, or a future whose results hold them) on a worker: the
// last hold of a long list frees every note, which is not work for the GUI thread.
template <typename Held>
void releaseOffThread(Held&& held) {
  QThreadPool::globalInstance()->start([held = std::forward<Held>(held)]() mutable { held = std::decay_t<Held>(); });
}

// The same for a list of notes, at once where that frees few or none of them.
inline void releaseOffThread(QList<SharedNote>&& notes) {
  constexpr qsizetype kFew = 512;
  if (notes.size() <= kFew || !notes.isDetached()) {
    notes = QList<SharedNote>();
    return;
  }
  QThreadPool::globalInstance()->start([held = std::move(notes)]() mutable { held = QList<SharedNote>(); });
}
