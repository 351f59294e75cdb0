#pragma once

#include <QString>

// A tag path with the number of notes that carry it.
struct Tag {
  QString path;
  qint64 count = 0;

  bool operator==(const Tag&) const = default;
};
