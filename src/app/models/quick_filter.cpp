/*
 * Decides whether a note belongs to a quick filter, from the note's own fields and the caller's
 * clock.
 */
#include "app/models/quick_filter.h"

#include <algorithm>

#include "app/models/note.h"
#include "app/models/reschedule_due.h"

bool QuickFilter::matches(const Note& note, const QDateTime& now) const {
  switch (_value) {
    case canopy:
      return note.pinned;
    case inbox:
      return note.status == QStringLiteral("inbox");
    case dueToday: {
      if (!note.isActiveTask()) return false;
      const auto due = note.dueAt();
      // Overdue tasks match too, since only the end of today is a bound.
      return due && *due <= endOfLocalDay(now.toLocalTime().date());
    }
    case untagged:
      // True for a note without tags as well; one tag lacking a colon is enough to fail.
      return std::all_of(note.tags.begin(), note.tags.end(),
                         [](const QString& tag) { return tag.contains(QLatin1Char(':')); });
    case published:
      return note.published;
    case trash:
      return false;
  }
  return false;
}

