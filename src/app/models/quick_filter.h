#pragma once

#include <QDateTime>
#include <array>

struct Note;

// The quick filters of the tag pane and note list; each knows which notes it shows.
class QuickFilter {
 public:
  enum Value { canopy, inbox, dueToday, untagged, published, trash };
  static constexpr std::array<Value, 6> values = {canopy, inbox, dueToday, untagged, published, trash};

  constexpr QuickFilter(Value value) : _value(value) {}
  constexpr operator Value() const { return _value; }

  // now: the caller's current local time. `trash` matches nothing: the trash view lists
  // the server's trash.
  bool matches(const Note& note, const QDateTime& now) const;

 private:
  Value _value;
};
