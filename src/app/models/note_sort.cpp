/*
 * Orders notes by a chosen field and direction, with pinned notes ahead in either direction. There
 * are two routes to the same order: a direct comparison of two notes, and keys read once per note
 * for sorting whole lists. A change to the rules of one must be made in the other too. List
 * sorting works on positions, so it serves plain and shared notes alike, and the notes themselves
 * move only at the end, if at all.
 */
#include "app/models/note_sort.h"

#include <algorithm>

#include "app/models/note.h"

namespace {

// The local wall-clock time, compared as its ISO text would be (years 0 to 9999); an
// absent time sorts before every present one, as the empty text does.
int compareLocalTimes(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
  // One absent time gives -1 or 1 and two absent ones give 0; a descending sort negates this and
  // so puts undated notes last.
  if (!a || !b) return int(bool(a)) - int(bool(b));
  const QDateTime la = a->toLocalTime(), lb = b->toLocalTime();
  if (la.date() != lb.date()) return la.date() < lb.date() ? -1 : 1;
  if (la.time() != lb.time()) return la.time() < lb.time() ? -1 : 1;
  return 0;
}

int sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

NoteSort NoteSort::decode(int n) {
  // Out-of-range numbers are held to the four fields: 7 gives due date ascending, and 9 gives
  // position 4, held to 3. The parity test is against 0 because a negative odd number leaves -1.
  const int position = std::clamp(n / 2, 0, 3);
  return NoteSort{SortField(position), n % 2 != 0};
}

NoteSort NoteSort::select(SortField chosen) const {
  if (chosen == field) return toggled();
  return NoteSort{chosen, chosen == SortField::title || chosen == SortField::dueDate};
}

NoteSort NoteSort::toggled() const { return NoteSort{field, !ascending}; }

int compareNotesBySort(const Note& a, const Note& b, const NoteSort& sort) {
  if (a.pinned != b.pinned) return a.pinned ? -1 : 1;
  int result = 0;
  switch (sort.field) {
    case SortField::updated:
      result = compareLocalTimes(a.updatedAt, b.updatedAt);
      break;
    case SortField::created:
      result = compareLocalTimes(a.createdAt, b.createdAt);
      break;
    case SortField::title:
      // Reduced to -1, 0 or 1, so that negating it below cannot overflow.
      result = sign(a.title.toLower().compare(b.title.toLower()));
      break;
    case SortField::dueDate: {
      const auto da = a.dueAt(), db = b.dueAt();
      // Notes without a due time go last whatever the direction.
      if (!da && !db) return 0;
      // Returns at once, so the direction at the end cannot turn this result round.
      if (!da || !db) return da ? -1 : 1;
      result = *da < *db ? -1 : (*db < *da ? 1 : 0);
      break;
    }
  }
  return sort.ascending ? result : -result;
}

namespace {
// The two overloads let one sorting template read both list types; a shared pointer must not be
// null.
const Note& noteOf(const Note& note) { return note; }
const Note& noteOf(const std::shared_ptr<const Note>& note) { return *note; }

template <typename List>
void sortIndexes(const List& notes, QList<qsizetype>& indexes, const NoteSort& sort) {
  struct Keyed {
    qsizetype index;
    NoteSortKey key;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(size_t(indexes.size()));
  // Keys are built here rather than inside the comparison, which would parse due times and
  // lower-case titles again and again. Each index must be a valid position in the list.
  for (qsizetype i : indexes) keyed.push_back({i, NoteSortKey::of(noteOf(notes.at(i)), sort)});
  auto before = [&](const Keyed& x, const Keyed& y) { return NoteSortKey::before(x.key, y.key, sort); };
  // Stability keeps equal notes in the order given, and the check agrees with it, since equal
  // neighbours count as sorted.
  if (!std::is_sorted(keyed.begin(), keyed.end(), before)) std::stable_sort(keyed.begin(), keyed.end(), before);
  for (size_t i = 0; i < keyed.size(); ++i) indexes[qsizetype(i)] = keyed[i].index;
}
}  // namespace

NoteSortKey NoteSortKey::of(const Note& note, const NoteSort& sort) {
  // The records carry their times at the local offset already (a zero offset reads as
  // UTC); asking the system again for each of 100,000 notes would cost more than the sort.
  auto wallClock = [](const QDateTime& t) {
    // Days and milliseconds make one number that orders by date, then time: 23:00 and 01:00 the
    // next day lie 7,200,000 apart.
    return t.date().toJulianDay() * qint64(86400000) + t.time().msecsSinceStartOfDay();
  };
  NoteSortKey key;
  key.pinned = note.pinned;
  std::optional<QDateTime> time;
  switch (sort.field) {
    case SortField::updated: time = note.updatedAt; break;
    case SortField::created: time = note.createdAt; break;
    case SortField::title: key.title = note.title.toLower(); break;
    case SortField::dueDate: time = note.dueAt(); break;
  }
  if (time) {
    key.hasTime = true;
    // Due times are weighed as instants, since the direct comparison uses the date-time's own "<",
    // which ignores the offset.
    key.time = sort.field == SortField::dueDate ? time->toMSecsSinceEpoch() : wallClock(*time);
  }
  return key;
}

bool NoteSortKey::before(const NoteSortKey& x, const NoteSortKey& y, const NoteSort& sort) {
  if (x.pinned != y.pinned) return x.pinned;
  int result = 0;
  if (sort.field == SortField::title) {
    result = x.title.compare(y.title);
  } else if (sort.field == SortField::dueDate && (!x.hasTime || !y.hasTime)) {
    return x.hasTime && !y.hasTime;
  } else if (!x.hasTime || !y.hasTime) {
    // The same -1 or 1 as in the direct comparison, left to the direction below; only due dates
    // bypass it.
    result = int(x.hasTime) - int(y.hasTime);
  } else {
    result = x.time < y.time ? -1 : (y.time < x.time ? 1 : 0);
  }
  // Strict in both directions, so equal keys give false either way, as the standard sorts require.
  return sort.ascending ? result < 0 : result > 0;
}

void sortNoteIndexes(const QList<Note>& notes, QList<qsizetype>& indexes, const NoteSort& sort) {
  sortIndexes(notes, indexes, sort);
}

void sortNoteIndexes(const QList<std::shared_ptr<const Note>>& notes, QList<qsizetype>& indexes, const NoteSort& sort) {
  sortIndexes(notes, indexes, sort);
}

void sortNotes(QList<Note>& notes, const NoteSort& sort) {
  QList<qsizetype> order(notes.size());
  for (qsizetype i = 0; i < notes.size(); ++i) order[i] = i;
  sortNoteIndexes(notes, order, sort);
  QList<Note> sorted;
  sorted.reserve(notes.size());
  // The order holds each position exactly once, so no note is moved from twice.
  for (qsizetype i : order) sorted.append(std::move(notes[i]));
  notes = std::move(sorted);
}

bool listedBefore(const Note& a, const Note& b) {
  if (a.pinned != b.pinned) return a.pinned;
  // A missing update time compares as the empty text, which puts it last in its pinned or unpinned
  // group. The shared empty text lets both sides be compared by reference, without copies.
  static const QString none;
  return (a.updatedAtIso ? *a.updatedAtIso : none) > (b.updatedAtIso ? *b.updatedAtIso : none);
}

// Falls back when the sorted time is absent, so a card stays undated only if the note has neither
// an update nor a creation time nor, under the due sort, a due time.
std::optional<QDateTime> cardDate(const Note& note, SortField field) {
  switch (field) {
    case SortField::dueDate:
      if (auto due = note.dueAt()) return due;
      return note.updatedAt ? note.updatedAt : note.createdAt;
    case SortField::created:
      return note.createdAt ? note.createdAt : note.updatedAt;
    case SortField::updated:
    case SortField::title:
      break;
  }
  return note.updatedAt ? note.updatedAt : note.createdAt;
}

