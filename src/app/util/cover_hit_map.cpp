/*
 * Keeps the order in a list and the kinds in a hash; both constructors fill them through insert,
 * which keeps their ids the same.
 */
#include "app/util/cover_hit_map.h"

CoverHitMap::CoverHitMap(std::initializer_list<std::pair<QString, QString>> hits) {
  for (const auto& [id, kind] : hits) insert(id, kind);
}

bool CoverHitMap::insert(const QString& id, const QString& kind) {
  // The first kind stands: adding "a" as keyword and then as both leaves keyword.
  if (_kinds.contains(id)) return false;
  _ids.append(id);
  _kinds.insert(id, kind);
  return true;
}

CoverHitMap::CoverHitMap(const QList<std::pair<QString, QString>>& hits) {
  for (const auto& [id, kind] : hits) insert(id, kind);
}

QList<std::pair<QString, QString>> CoverHitMap::pairs() const {
  QList<std::pair<QString, QString>> out;
  out.reserve(_ids.size());
  for (const QString& id : _ids) out.append({id, _kinds.value(id)});
  return out;
}
