/*
 * Applies a view's rules to one note, each able to reject it, and compares views by value.
 */
#include "app/models/note_view.h"

#include <algorithm>

#include "app/models/note.h"
#include "app/util/tag_rules.h"

bool NoteView::filtered() const {
  return hideCompleted || tag || filter || NoteScope::Value(scope) != NoteScope::all;
}

bool NoteView::shows(const Note& note, const QDateTime& now) const {
  if (!scope.includes(note)) return false;
  // The status tests come first because a plain note is not an active task either and would
  // otherwise be hidden with the completed ones.
  if (hideCompleted && note.status && !note.status->isEmpty() && !note.isActiveTask()) return false;
  if (tag && std::none_of(note.tags.begin(), note.tags.end(), [&](const QString& t) { return tagUnder(t, *tag); }))
    return false;
  return !filter || filter->matches(note, now);
}

bool NoteView::operator==(const NoteView& other) const {
  // The filters' values are compared only when both are present, so neither empty optional is
  // read.
  const bool sameFilter = filter.has_value() == other.filter.has_value() &&
                          (!filter || QuickFilter::Value(*filter) == QuickFilter::Value(*other.filter));
  return sort == other.sort && hideCompleted == other.hideCompleted && tag == other.tag && sameFilter &&
         NoteScope::Value(scope) == NoteScope::Value(other.scope);
}
