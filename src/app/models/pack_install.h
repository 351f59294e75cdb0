#pragma once

#include <QtGlobal>

// What the server did with a pack's notes when it installed or imported one: counts it
// left out are 0.
struct PackInstall {
  qint64 created = 0;
  qint64 updated = 0;
  qint64 skipped = 0;
  // Notes the user had edited, kept as they were.
  qint64 conflicts = 0;

  bool operator==(const PackInstall&) const = default;
};
