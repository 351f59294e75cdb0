#pragma once

#include <QString>

// A pack installed into this library; a pack without a version is at its first.
struct InstalledPack {
  QString slug;
  QString title;
  qint64 version = 1;
  qint64 noteCount = 0;

  bool operator==(const InstalledPack&) const = default;
};
