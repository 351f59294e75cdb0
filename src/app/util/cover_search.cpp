/*
 * Merges device and server hits into one marked map, narrows it to the notes a cover shows, sorts
 * those for visiting and steps an index round them.
 */
#include "app/util/cover_search.h"

#include <algorithm>

namespace {

int kindRank(const QString& kind) {
  if (kind == CoverHitKind::both) return 0;
  if (kind == CoverHitKind::keyword) return 1;
  return 2;
}

}  // namespace

const CoverHits& CoverHits::empty() {
  static const CoverHits none;
  return none;
}

CoverSearchResult coverSearchResult(const QStringList& localIds, const std::optional<QStringList>& serverIds) {
  CoverSearchResult result;
  result.localOnly = !serverIds.has_value();
  // An empty server list still counts as an answer; only a missing one makes the result
  // local-only.
  if (result.localOnly) {
    for (const QString& id : localIds) result.hits.insert(id, CoverHitKind::keyword);
    return result;
  }
  const QSet<QString> server(serverIds->begin(), serverIds->end());
  for (const QString& id : localIds)
    result.hits.insert(id, server.contains(id) ? CoverHitKind::both : CoverHitKind::keyword);
  // insert refuses ids the device already gave, so this adds only what the server alone found.
  for (const QString& id : *serverIds) result.hits.insert(id, CoverHitKind::semantic);
  return result;
}

CoverHits restrictCoverHits(const CoverSearchResult& result, const QSet<QString>& shown, bool configured) {
  // Without hits the offline flag stays false, even for a local-only result.
  if (result.hits.isEmpty()) return CoverHits::empty();
  CoverHits restricted;
  for (const QString& id : result.hits.ids()) {
    if (shown.contains(id))
      restricted.hits.insert(id, result.hits.kind(id));
    else
      ++restricted.hiddenCount;
  }
  restricted.orderedIds = restricted.hits.ids();
  std::sort(restricted.orderedIds.begin(), restricted.orderedIds.end(), [&](const QString& a, const QString& b) {
    const int ra = kindRank(restricted.hits.kind(a));
    const int rb = kindRank(restricted.hits.kind(b));
    if (ra != rb) return ra < rb;
    return a < b;  // QString compares UTF-16 code units
  });
  restricted.offline = result.localOnly && configured;
  return restricted;
}

int stepCoverHit(int current, int delta, int count) {
  if (count <= 0) return 0;
  // The remainder keeps the sign of its left side: from 0 back one of 5 gives -1, and adding 5
  // makes it 4.
  return ((current + delta) % count + count) % count;
}
