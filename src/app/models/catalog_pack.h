#pragma once

#include <QString>

// A pack of the server's catalog, as it lists it: texts it gave as no text are "".
struct CatalogPack {
  QString slug;
  QString title;
  QString author;
  QString summary;
  qint64 noteCount = 0;
  // One of the packs the server itself ships.
  bool system = false;

  bool operator==(const CatalogPack&) const = default;
};
