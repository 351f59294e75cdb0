#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "app/models/tag.h"

// One segment of the tag forest: the flat tag list of the store nested at "/". Children
// are keyed by their exact name (so "Work" and "work" are two nodes) and kept in
// insertion order; `children()` gives them sorted without regard to case. Nothing is
// cached between builds: the tree view builds a new forest every time.
class TagNode {
 public:
  TagNode(QString name, QString path) : _name(std::move(name)), _path(std::move(path)) {}

  const QString& name() const { return _name; }
  const QString& path() const { return _path; }
  qint64 count = 0;  // the notes of the tag that ends here; 0 for an ancestor only

  const TagNode* child(const QString& name) const;
  bool hasChildren() const { return !_children.empty(); }
  // The children sorted by lower-cased name (ties keep insertion order).
  std::vector<const TagNode*> children() const;
  // count plus the total counts of all children.
  qint64 totalCount() const;

  // Removes every descendant branch without notes; the node itself stays.
  void pruneEmpty();
  // A copy reduced to the branches whose paths contain `q` (already normalised).
  std::optional<TagNode> keepMatching(const QString& q) const;

  static QList<TagNode> buildForest(const QList<Tag>& tags);
  // The roots that match the typed query, each reduced to its matching branches; the
  // roots unchanged for an empty query.
  static QList<TagNode> filterForest(const QList<TagNode>& roots, const QString& query);
  // The path of the tag that best matches the typed query, as stored.
  static std::optional<QString> bestMatch(const QList<TagNode>& roots, const QString& query);
  // Trimmed, lower-cased, one leading "#" dropped and trimmed again.
  static QString normalizeQuery(const QString& query);
  // The node at the path, from the roots, matching each segment's name exactly.
  static const TagNode* find(const QList<TagNode>& roots, const QString& path);

 private:
  TagNode& childOrCreate(const QString& name, const QString& path);
  void reindex();

  QString _name;
  QString _path;
  std::vector<TagNode> _children;
  QHash<QString, qsizetype> _index;
};
