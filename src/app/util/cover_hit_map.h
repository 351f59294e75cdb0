#pragma once

#include <QHash>
#include <QString>
#include <QList>
#include <QStringList>
#include <utility>

// How a cover's search found a note: its device search, only the server's, or both; the
// tags layout of the graph adds "context" for the ancestors of marked tag hubs.
namespace CoverHitKind {
inline const QString keyword = QStringLiteral("keyword");
inline const QString semantic = QStringLiteral("semantic");
inline const QString both = QStringLiteral("both");
inline const QString context = QStringLiteral("context");
}  // namespace CoverHitKind

// Note ids with their hit kinds, in the order they were found; an id is in it once, with
// the kind it was first given.
class CoverHitMap {
 public:
  CoverHitMap() = default;
  CoverHitMap(std::initializer_list<std::pair<QString, QString>> hits);
  // From (id, kind) pairs in order, as the graph's hub widening takes and gives them.
  explicit CoverHitMap(const QList<std::pair<QString, QString>>& hits);

  // Adds the id with its kind unless it is in already; true when added.
  bool insert(const QString& id, const QString& kind);
  bool contains(const QString& id) const { return _kinds.contains(id); }
  // The id's kind; empty for an id not in the map.
  QString kind(const QString& id) const { return _kinds.value(id); }
  // The ids in the order they were added.
  const QStringList& ids() const { return _ids; }
  // The (id, kind) pairs in order.
  QList<std::pair<QString, QString>> pairs() const;
  qsizetype size() const { return _ids.size(); }
  bool isEmpty() const { return _ids.isEmpty(); }

  bool operator==(const CoverHitMap& other) const { return _ids == other._ids && _kinds == other._kinds; }

 private:
  QStringList _ids;
  QHash<QString, QString> _kinds;
};
