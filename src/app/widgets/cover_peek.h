#pragma once

#include <QList>
#include <QString>
#include <variant>

#include "app/models/note.h"

// The floating card a cover opens over itself: one note (both covers), the notes of a tag
// hub (the graph) or those of a map cluster (the map). A cover holds one peek or none
// (std::optional<CoverPeek>) and tells the kinds apart by the alternative it holds.
struct CoverNotePeek {
  Note note;
  bool operator==(const CoverNotePeek&) const = default;
};

struct CoverTagPeek {
  QString tag;        // the tag path
  QList<Note> notes;  // as notesUnderTag orders them
  bool operator==(const CoverTagPeek&) const = default;
};

struct CoverClusterPeek {
  QList<Note> notes;
  bool operator==(const CoverClusterPeek&) const = default;
};

using CoverPeek = std::variant<CoverNotePeek, CoverTagPeek, CoverClusterPeek>;
