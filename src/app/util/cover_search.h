#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/util/cover_hit_map.h"

// One search of a cover: every note found, marked by how it was found. `localOnly`: the
// server's search was not used (no server, or its search failed), so every hit is "keyword".
// Running one is runCoverSearch (state/run_cover_search.h).
struct CoverSearchResult {
  CoverHitMap hits;
  bool localOnly = false;

  bool operator==(const CoverSearchResult&) const = default;
};

// A search limited to the notes a cover shows: their hits in the order found, the ids in
// visiting order ("both" first, then "keyword", then the rest; ties by id), the number of
// hits the cover does not show, and whether the title bar shows its offline marker.
struct CoverHits {
  CoverHitMap hits;
  QStringList orderedIds;
  int hiddenCount = 0;
  bool offline = false;

  // No hits, no ids, 0 and false: the value of a cover without a search.
  static const CoverHits& empty();
  bool isEmpty() const { return *this == empty(); }

  bool operator==(const CoverHits&) const = default;
};

// The result of a search from the device's ids and the server's (none: the server was not
// asked or failed), each in its own order: the device's ids, then the server's that the
// device did not find.
CoverSearchResult coverSearchResult(const QStringList& localIds, const std::optional<QStringList>& serverIds);

// The result limited to the `shown` notes; `configured`: the client has a server, so a
// local-only result means the server could not be reached.
CoverHits restrictCoverHits(const CoverSearchResult& result, const QSet<QString>& shown, bool configured);

// The hit index after a step of +1 or -1 through `count` ordered hits, going round and
// never negative; 0 when there is none.
int stepCoverHit(int current, int delta, int count);
