#pragma once

#include <QtGlobal>

// What merging an export into the library added; counts the server left out are 0.
struct LibraryMerge {
  qint64 notes = 0;
  qint64 attachments = 0;

  bool operator==(const LibraryMerge&) const = default;
};
