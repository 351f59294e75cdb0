#pragma once

#include <array>

struct Note;

// Which notes the note list shows: all, plain notes only, or tasks only.
class NoteScope {
 public:
  enum Value { all, notes, tasks };
  static constexpr std::array<Value, 3> values = {all, notes, tasks};

  constexpr NoteScope(Value value) : _value(value) {}
  constexpr operator Value() const { return _value; }

  bool includes(const Note& note) const;

 private:
  Value _value;
};
