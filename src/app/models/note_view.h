#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "app/models/note_scope.h"
#include "app/models/note_sort.h"
#include "app/models/quick_filter.h"

struct Note;

// The rules of the device's list as it shows: which notes (scope, tag, quick filter, the
// completed hidden or not) and in which order. The list held whole and the list held by place
// both go by it, so that the two show the same notes in the same order.
struct NoteView {
  NoteSort sort;
  bool hideCompleted = false;
  std::optional<QString> tag;
  std::optional<QuickFilter> filter;
  NoteScope scope = NoteScope::all;

  // Whether any note is left out.
  bool filtered() const;
  // The store's own order over every note (pinned first, newest write first).
  bool storeOrder() const { return !filtered() && sort == NoteSort{}; }
  // `now`: the caller's current local time.
  bool shows(const Note& note, const QDateTime& now) const;

  bool operator==(const NoteView& other) const;
};
