/*
 * Nests a flat list of slash-separated tag paths into a tree and searches it. buildForest() walks
 * down from a temporary top node for each tag, creating the nodes it lacks; filterForest() copies
 * reduced branches through keepMatching(), while bestMatch() scores nodes in place. A node owns
 * its children in a vector and finds them by name through a hash of positions, so code that
 * removes or replaces children must call reindex() before the next lookup.
 */
#include "app/models/tag_node.h"

#include <algorithm>

namespace {
// The names compared lower-cased; computed once per sort rather than per comparison.
template <typename T, typename Name>
void sortByName(std::vector<T>& items, Name name) {
  std::vector<std::pair<QString, T>> keyed;
  keyed.reserve(items.size());
  // std::move is only a cast here: the item is moved inside emplace_back, after name(item) has
  // been read.
  for (auto& item : items) keyed.emplace_back(name(item).toLower(), std::move(item));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  items.clear();
  for (auto& k : keyed) items.push_back(std::move(k.second));
}
}  // namespace

const TagNode* TagNode::child(const QString& name) const {
  const auto it = _index.constFind(name);
  return it == _index.constEnd() ? nullptr : &_children[size_t(*it)];
}

// The pointers lead into _children, so they hold only until a child is added or pruned or the node
// goes away.
std::vector<const TagNode*> TagNode::children() const {
  std::vector<const TagNode*> out;
  out.reserve(_children.size());
  for (const TagNode& c : _children) out.push_back(&c);
  sortByName(out, [](const TagNode* n) { return n->_name; });
  return out;
}

qint64 TagNode::totalCount() const {
  qint64 total = count;
  for (const TagNode& c : _children) total += c.totalCount();
  return total;
}

// The reference lasts until the next sibling is added, which may move the vector. buildForest()
// only descends from it and starts again at the top for the next tag.
TagNode& TagNode::childOrCreate(const QString& name, const QString& path) {
  const auto it = _index.constFind(name);
  if (it != _index.constEnd()) return _children[size_t(*it)];
  // Taken before the append, the size is the position the new child will get.
  _index.insert(name, qsizetype(_children.size()));
  _children.emplace_back(name, path);
  return _children.back();
}

void TagNode::reindex() {
  _index.clear();
  for (size_t i = 0; i < _children.size(); ++i) _index.insert(_children[i]._name, qsizetype(i));
}

void TagNode::pruneEmpty() {
  // The total includes descendants, so an ancestor with a count of 0 stays while a tag below it
  // has notes.
  std::erase_if(_children, [](const TagNode& c) { return c.totalCount() == 0; });
  reindex();
  for (TagNode& c : _children) c.pruneEmpty();
}

std::optional<TagNode> TagNode::keepMatching(const QString& q) const {
  std::vector<TagNode> kept;
  for (const TagNode& c : _children)
    if (auto k = c.keepMatching(q)) kept.push_back(std::move(*k));
  // A node stays for its own path or for a kept child. Child paths start with the parent's, so a
  // match on "work" keeps the whole branch below it.
  if (kept.empty() && !_path.toLower().contains(q)) return std::nullopt;
  TagNode out(_name, _path);
  out.count = count;
  out._children = std::move(kept);
  out.reindex();
  return out;
}

QList<TagNode> TagNode::buildForest(const QList<Tag>& tags) {
  TagNode top{QString(), QString()};  // holds the roots, keyed like any child map
  for (const Tag& tag : tags) {
    TagNode* node = &top;
    QString path;
    for (const QString& raw : tag.path.split(u'/')) {
      const QString piece = raw.trimmed();
      // Empty pieces are dropped: "/work//plans " becomes "work/plans", and a path of slashes
      // alone leaves node at top and sets no count.
      if (piece.isEmpty()) continue;
      path = path.isEmpty() ? piece : path + u'/' + piece;
      node = &node->childOrCreate(piece, path);
    }
    if (node != &top) node->count = tag.count;
  }
  // Nothing looks a child up by name in top after this, so its index is not rebuilt.
  sortByName(top._children, [](const TagNode& n) { return n._name; });
  QList<TagNode> roots;
  roots.reserve(qsizetype(top._children.size()));
  for (TagNode& r : top._children) roots.append(std::move(r));
  return roots;
}

QString TagNode::normalizeQuery(const QString& query) {
  QString q = query.trimmed().toLower();
  if (q.startsWith(u'#')) q = q.mid(1).trimmed();
  return q;
}

QList<TagNode> TagNode::filterForest(const QList<TagNode>& roots, const QString& query) {
  const QString q = normalizeQuery(query);
  if (q.isEmpty()) return roots;
  QList<TagNode> out;
  for (const TagNode& r : roots)
    if (auto k = r.keepMatching(q)) out.append(std::move(*k));
  return out;
}

std::optional<QString> TagNode::bestMatch(const QList<TagNode>& roots, const QString& query) {
  const QString q = normalizeQuery(query);
  if (q.isEmpty()) return std::nullopt;
  struct Candidate {
    int score;
    qsizetype length;
    const TagNode* node;
  };
  std::vector<Candidate> candidates;
  const QString slashQ = u'/' + q;
  auto visit = [&](const TagNode& n, auto& self) -> void {
    const QString path = n._path.toLower();
    if (path.contains(q)) {
      const QString name = n._name.toLower();
      // Lowest wins. For "a/plan", the path "a/plan" scores 0 and "work/a/plan" 2; for "plan", a
      // name "plans" scores 1 and "floorplan" 3.
      int score = 3;
      if (name == q || path == q) score = 0;
      else if (name.startsWith(q)) score = 1;
      else if (path.endsWith(slashQ)) score = 2;
      candidates.push_back({score, n._path.size(), &n});
    }
    for (const TagNode* c : n.children()) self(*c, self);
  };
  for (const TagNode& r : roots) visit(r, visit);
  if (candidates.empty()) return std::nullopt;
  const auto best = std::min_element(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    // At equal scores the shorter path wins; at equal lengths, the one visited first.
    return a.score != b.score ? a.score < b.score : a.length < b.length;
  });
  return best->node->_path;
}

const TagNode* TagNode::find(const QList<TagNode>& roots, const QString& path) {
  // Splitting keeps empty segments, so first() has an element even for an empty path. The result
  // points into roots and lives no longer than they do.
  const QStringList segments = path.split(u'/');
  const TagNode* node = nullptr;
  for (const TagNode& r : roots)
    if (r._name == segments.first()) {
      node = &r;
      break;
    }
  for (qsizetype i = 1; node && i < segments.size(); ++i) node = node->child(segments[i]);
  return node;
}
