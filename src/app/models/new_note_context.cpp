/*
 * Derives the presets of a new note from the scope, quick filter and tag in force, so that it fits
 * the view it is made in.
 */
#include "app/models/new_note_context.h"

#include "app/models/reschedule_due.h"
#include "app/util/time_utils.h"

NewNoteContext newNoteContextFor(std::optional<QuickFilter> filter, NoteScope scope, const std::optional<QString>& tag) {
  NewNoteContext context;
  if (scope == NoteScope::tasks) context.status = QStringLiteral("inbox");
  if (filter) {
    switch (*filter) {
      case QuickFilter::canopy:
        context.pinned = true;
        break;
      case QuickFilter::inbox:
        context.status = QStringLiteral("inbox");
        break;
      case QuickFilter::dueToday:
        context.status = QStringLiteral("todo");
        // The day is taken in local time, so near midnight the user's own date counts, not the UTC
        // one.
        context.dueAtIso = isoFromInstant(endOfLocalDay(currentUtc().toLocalTime().date()));
        break;
      case QuickFilter::published:
        context.published = true;
        break;
      case QuickFilter::untagged:
      case QuickFilter::trash:
        break;
    }
  }
  if (tag && !tag->isEmpty()) context.tag = tag;
  return context;
}

