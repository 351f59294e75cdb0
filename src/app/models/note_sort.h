#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

struct Note;

enum class SortField { updated, created, title, dueDate };

// The note list's order. Stored as one integer: the field's position times 2, plus 1
// when ascending (0 updated descending, 5 title ascending, 7 due date ascending).
struct NoteSort {
  SortField field = SortField::updated;
  bool ascending = false;

  static NoteSort decode(int n);
  int encode() const { return int(field) * 2 + (ascending ? 1 : 0); }
  // The same field reverses the direction; another starts ascending for title and due
  // date, descending for the two times.
  NoteSort select(SortField field) const;
  NoteSort toggled() const;

  bool operator==(const NoteSort&) const = default;
};

// Negative, zero or positive. A pinned note comes first whatever the direction; notes
// without a due time come last when sorting by due date.
int compareNotesBySort(const Note& a, const Note& b, const NoteSort& sort);
// A note's key under a sort, read once: its times as one number each (the local wall-clock
// time for the two dates, the instant for due times, as compareNotesBySort weighs them), its
// title lower-cased.
struct NoteSortKey {
  bool pinned = false;
  bool hasTime = false;
  qint64 time = 0;
  QString title;

  static NoteSortKey of(const Note& note, const NoteSort& sort);
  // Whether `a` goes before `b`; neither for keys that compare equal.
  static bool before(const NoteSortKey& a, const NoteSortKey& b, const NoteSort& sort);
};

// Sorts by compareNotesBySort, reading each note's keys once (fast for long lists).
void sortNotes(QList<Note>& notes, const NoteSort& sort);
// Orders positions into `notes` the same way, leaving notes that compare equal in the
// order given; a list already in order is only checked.
void sortNoteIndexes(const QList<Note>& notes, QList<qsizetype>& indexes, const NoteSort& sort);
void sortNoteIndexes(const QList<std::shared_ptr<const Note>>& notes, QList<qsizetype>& indexes, const NoteSort& sort);

// The store's order of the list: pinned first, then by the update time's text, newest
// first (as "ORDER BY pinned DESC, updated_at DESC" lists them).
bool listedBefore(const Note& a, const Note& b);

// The time a note card shows under the given sort, in local time.
std::optional<QDateTime> cardDate(const Note& note, SortField field);
