#pragma once

#include <QString>
#include <QtGlobal>

#include "app/models/shared_note.h"

// One change of a source's rows, in a sequence of them: a row taken out at `removedAt`, or
// `count` rows put in at `insertedAt`, each position as the rows stand when that change is made.
struct NoteRowChange {
  qsizetype removedAt = -1;
  qsizetype insertedAt = -1;
  qsizetype count = 1;
};

// Where a note list's rows come from when the list is not held whole: the count and each
// row's id (what places the row, cheap), and a row's note when its card is wanted. The
// list model keeps the notes and texts of the rows asked for last only, a bounded number,
// so a source may hold no more than the ids of its order and read notes as they are asked.
class NoteRowSource {
 public:
  virtual ~NoteRowSource() = default;
  virtual qsizetype size() const = 0;
  virtual QString idAt(qsizetype row) const = 0;
  // Whether the row is a task's: its card is taller, so the view's layout asks it of every row.
  virtual bool isTaskAt(qsizetype row) const = 0;
  virtual SharedNote noteAt(qsizetype row) const = 0;
  // The row of a note by its id, -1 when it is not listed; by default a pass over the ids.
  virtual qsizetype rowOf(const QString& id) const {
    for (qsizetype row = 0, n = size(); row < n; ++row)
      if (idAt(row) == id) return row;
    return -1;
  }
};
