/*
 * Turns a tag configuration, a search text and the sets of open paths into one flat list of rows,
 * and routes taps, toggles and drops on those rows to the configuration's callbacks. Changes to
 * the rows go through rebuild(), which builds a fresh list, compares it with the shown one and
 * signals nothing, a repaint or a reset. A callback may hand in a new configuration, so handlers
 * copy the row or its path before calling out. The expansion sets are shared by all instances, but
 * a toggle rebuilds only the model it was made on.
 */
#include "app/state/tag_tree_model.h"

#include <algorithm>

#include "app/services/app_prefs.h"

QString TagTreeModel::tagPayload(const QString& path) { return QLatin1String(kTagPayloadPrefix) + path; }

TagTreeModel::TagTreeModel(QObject* parent) : QAbstractListModel(parent) {
  // With `this` as context the connection ends with the model, so the lambda cannot run on a
  // destroyed one.
  connect(&AppPrefs::hideEmptyTags(), &ObservableBase::changed, this, [this] { rebuild(); });
}

TagTreeModel::~TagTreeModel() = default;

QSet<QString>& TagTreeModel::expanded() {
  static QSet<QString> paths;
  return paths;
}

QSet<QString>& TagTreeModel::canopyExpanded() {
  static QSet<QString> paths;
  return paths;
}

void TagTreeModel::setConfig(TagTreeConfig config) {
  // Compared before the move below overwrites the old configuration. As the path is opened only
  // when the selection moves, a parent of the selected tag that the user closes stays closed when
  // the same selection is handed in again.
  const bool selectionMoved = !_configured || config.selectedTag != _config.selectedTag;
  _config = std::move(config);
  _configured = true;
  if (selectionMoved) expandSelection();
  rebuild();
}

void TagTreeModel::expandSelection() {
  if (!_config.selectedTag) return;
  QString prefix;
  // For "work/client/acme" this opens "work", "work/client" and "work/client/acme" itself, so the
  // selected tag's own children show too.
  for (const QString& segment : _config.selectedTag->split(u'/')) {
    prefix = prefix.isNull() ? segment : prefix + u'/' + segment;
    expanded().insert(prefix);
  }
}

int TagTreeModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant TagTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(_rows.size())) return {};
  const Row& r = _rows[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return r.label;
    case RowKindRole: return int(r.kind);
    case PathRole: return r.path;
    case DepthRole: return r.depth;
    // An invalid QVariant keeps a row without a count apart from one whose count is zero.
    case CountRole: return r.count ? QVariant(*r.count) : QVariant();
    case SelectedRole: return r.selected;
    case OpenRole: return r.open;
    default: return {};
  }
}

// A null `path` matches the first row of the kind. Otherwise the path or the label must be equal,
// which lets entry rows, which have no path, be found by label.
int TagTreeModel::findRow(Kind kind, const QString& path) const {
  for (size_t i = 0; i < _rows.size(); ++i)
    if (_rows[i].kind == kind && (path.isNull() || _rows[i].path == path || _rows[i].label == path)) return int(i);
  return -1;
}

int TagTreeModel::findCaption(Caption caption) const {
  for (size_t i = 0; i < _rows.size(); ++i)
    if (_rows[i].kind == Kind::caption && _rows[i].caption == caption) return int(i);
  return -1;
}

void TagTreeModel::rebuild() {
  std::vector<Row> rows;
  rows.reserve(_rows.size() + 16);
  buildRows(rows);
  if (rows == _rows) return;
  // Row numbers may now stand for other rows, so the hover is forgotten before a signal makes the
  // view read again.
  _dropHover = -1;
  if (rows.size() == _rows.size()) {
    // Same shape: repaint in place, so the view keeps its scroll position and hover.
    _rows = std::move(rows);
    // The range cannot be empty: two empty lists would have compared equal above.
    emit dataChanged(index(0), index(int(_rows.size()) - 1));
    return;
  }
  beginResetModel();
  _rows = std::move(rows);
  endResetModel();
}

void TagTreeModel::buildRows(std::vector<Row>& out) {
  const bool search = searching();
  QList<TagNode> forest = TagNode::buildForest(_config.tags);
  // Roots with a total of zero are left out whole, the others are pruned and moved across. A
  // search skips this step and filters the unpruned forest.
  if (!search && AppPrefs::hideEmptyTags().value()) {
    QList<TagNode> kept;
    for (TagNode& root : forest)
      if (root.totalCount() > 0) {
        root.pruneEmpty();
        kept.append(std::move(root));
      }
    forest = std::move(kept);
  }
  if (search) forest = TagNode::filterForest(forest, _query);
  // Stored before any row is built, because addPinnedRows() looks up its nodes here.
  _forest = std::move(forest);

  auto entries = [&](const QList<TagFilterEntry>& list, Group group, bool drops, bool indent) {
    for (int i = 0; i < list.size(); ++i) {
      Row r;
      r.kind = Kind::entry;
      r.group = group;
      // Only the position is kept, and entryOf() resolves it later. Callbacks thus stay in the
      // configuration, and rows can be compared with ==, which std::function would not allow.
      r.entry = i;
      r.label = list[i].label;
      r.icon = list[i].icon;
      r.selected = list[i].selected;
      r.indent = indent;
      // drop() calls onDrop without testing it and relies on this flag for that. Covers pass false
      // for `drops`, so they refuse notes even with a handler.
      r.acceptsNotes = drops && bool(list[i].onDrop);
      out.push_back(std::move(r));
    }
  };
  auto caption = [&](Caption which, const char* text) {
    Row r;
    r.kind = Kind::caption;
    r.caption = which;
    r.label = QString::fromLatin1(text);
    if (which == Caption::filters) {
      r.open = _filtersOpen;
      r.toggleable = true;
    }
    out.push_back(std::move(r));
  };

  entries(_config.scopes, Group::scope, true, false);
  entries(_config.covers, Group::cover, false, false);
  if (!_config.filters.isEmpty()) {
    caption(Caption::filters, "FILTERS");
    if (_filtersOpen) entries(_config.filters, Group::filter, true, true);
  }
  if (!search) addPinnedRows(out);
  if (_searchOpen) {
    Row r;
    r.kind = Kind::searchField;
    r.label = QStringLiteral("Filter tags");
    out.push_back(std::move(r));
  } else {
    caption(Caption::tags, "TAGS");
  }
  if (_forest.isEmpty()) {
    if (_config.tagsLoading) return;
    Row r;
    r.kind = Kind::emptyLine;
    r.label = search ? QStringLiteral("No tags match.") : QStringLiteral("No tags yet.");
    out.push_back(std::move(r));
    return;
  }
  for (const TagNode& root : _forest) addTagRows(out, root, 0, search);
}

// Adds a node and then, when it is open, its children, so descendants directly follow their
// parent. With "a" open and "a/b" closed, the rows are "a" at depth 0 and "a/b" at depth 1, and
// nothing below "a/b" is added.
void TagTreeModel::addTagRows(std::vector<Row>& out, const TagNode& node, int depth, bool expandAll) const {
  Row r;
  r.kind = Kind::tag;
  r.path = node.path();
  r.label = node.name();
  r.depth = depth;
  r.count = node.totalCount();
  r.hasChildren = node.hasChildren();
  r.open = expandAll || expanded().contains(node.path());
  // A search shows all the nodes it kept as open and locks the arrows, which leaves the shared
  // expansion set as it was.
  r.toggleable = r.hasChildren && !expandAll;
  r.selected = _config.selectedTag && *_config.selectedTag == node.path();
  r.acceptsNotes = true;
  // A leaf can carry r.open, since expandSelection() also inserts the selected path itself, so
  // having children is checked as well.
  const bool open = r.open && r.hasChildren;
  out.push_back(std::move(r));
  if (!open) return;
  for (const TagNode* child : node.children()) addTagRows(out, *child, depth + 1, expandAll);
}

void TagTreeModel::addPinnedRows(std::vector<Row>& out) const {
  if (_config.pinned.isEmpty()) return;
  QSet<QString> known;
  known.reserve(_config.tags.size());
  for (const Tag& t : _config.tags) known.insert(t.path);
  std::vector<std::pair<QString, QString>> kept;  // lower-cased, as given
  for (const QString& p : _config.pinned) {
    bool exists = known.contains(p);
    if (!exists) {
      // A pin also exists when only tags below it do: "work" is kept for a lone "work/acme". The
      // slash stops "workshop" from counting.
      const QString below = p + u'/';
      exists = std::any_of(_config.tags.begin(), _config.tags.end(),
                           [&](const Tag& t) { return t.path.startsWith(below); });
    }
    if (exists) kept.emplace_back(p.toLower(), p);
  }
  if (kept.empty()) return;
  // Sorted without regard to case; pins that differ only in case keep their configured order.
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Row caption;
  caption.kind = Kind::caption;
  caption.caption = Caption::canopy;
  caption.label = QStringLiteral("CANOPY");
  out.push_back(std::move(caption));
  for (const auto& [lower, path] : kept) {
    const TagNode* node = TagNode::find(_forest, path);
    // The check above ran on the unpruned tags. Hiding empty tags may have taken the node out of
    // the forest, and then the pin gets no row.
    if (!node) continue;
    Row r;
    r.kind = Kind::pinned;
    r.path = path;
    r.label = path;
    r.icon = AppIcon::leafOutlined;
    r.count = node->totalCount();
    r.hasChildren = node->hasChildren();
    // A pin's arrow has a set of its own, so opening it does not open the same tag under TAGS; the
    // tags below it use the common set.
    r.open = r.hasChildren && canopyExpanded().contains(path);
    r.toggleable = r.hasChildren;
    r.selected = _config.selectedTag && *_config.selectedTag == path;
    const bool open = r.open;
    out.push_back(std::move(r));
    if (open)
      for (const TagNode* child : node->children()) addTagRows(out, *child, 1, false);
  }
}

const TagFilterEntry* TagTreeModel::entryOf(const Row& row) const {
  const QList<TagFilterEntry>* list = row.group == Group::scope   ? &_config.scopes
                                      : row.group == Group::cover ? &_config.covers
                                                                  : &_config.filters;
  // Rows of other kinds have -1 here and give null. The pointer leads into _config, so it must not
  // be used after the next setConfig().
  return row.entry >= 0 && row.entry < list->size() ? &(*list)[row.entry] : nullptr;
}

void TagTreeModel::tap(int i) {
  if (i < 0 || i >= int(_rows.size())) return;
  const Row r = _rows[size_t(i)];  // the actions may rebuild the rows
  switch (r.kind) {
    case Kind::entry:
      if (const TagFilterEntry* e = entryOf(r); e && e->onTap) {
        // Copied because the callback may call setConfig(), which would destroy the stored
        // function while it is still running.
        const auto onTap = e->onTap;
        onTap();
      }
      break;
    case Kind::caption:
      if (r.caption == Caption::filters) toggle(i);
      break;
    case Kind::pinned:
      if (_config.onSelect) _config.onSelect(r.path);
      break;
    case Kind::tag: {
      const auto onSelect = _config.onSelect;
      if (onSelect) onSelect(r.path);
      if (_searchOpen) closeSearch();
      break;
    }
    case Kind::searchField:
    case Kind::emptyLine: break;
  }
}

void TagTreeModel::toggle(int i) {
  if (i < 0 || i >= int(_rows.size())) return;
  const Row& r = _rows[size_t(i)];
  if (!r.toggleable) return;
  if (r.kind == Kind::caption) {
    _filtersOpen = !_filtersOpen;
  } else {
    // remove() tells whether the path was in the set, so one line flips it. `r` refers into _rows
    // and must not be used after rebuild().
    QSet<QString>& set = r.kind == Kind::pinned ? canopyExpanded() : expanded();
    if (!set.remove(r.path)) set.insert(r.path);
  }
  rebuild();
}

bool TagTreeModel::showActions(int i, const QPoint& globalPos) {
  if (i < 0 || i >= int(_rows.size())) return false;
  const Row& r = _rows[size_t(i)];
  if (r.kind != Kind::tag && r.kind != Kind::pinned) return false;
  const QString path = r.path;
  if (const auto onTagActions = _config.onTagActions) onTagActions(path, globalPos);
  // True even without a menu callback: the row's kind alone decides whether the click is claimed.
  return true;
}

// Entries take notes only, tag rows take notes and other tags, and the remaining kinds, pinned
// rows included, take nothing.
bool TagTreeModel::canDrop(int i, const QString& payload) const {
  if (i < 0 || i >= int(_rows.size()) || payload.isEmpty()) return false;
  const Row& r = _rows[size_t(i)];
  const bool isTag = payload.startsWith(QLatin1String(kTagPayloadPrefix));
  if (r.kind == Kind::entry) return r.acceptsNotes && !isTag;
  if (r.kind != Kind::tag) return false;
  if (!isTag) return true;
  const QString dragged = payload.mid(qsizetype(qstrlen(kTagPayloadPrefix)));
  // A tag cannot go onto itself or into its own subtree: "a/b" is refused on "a/b" and "a/b/c",
  // but accepted on "a" and "a/bc".
  return !dragged.isEmpty() && dragged != r.path && !r.path.startsWith(dragged + u'/');
}

bool TagTreeModel::drop(int i, const QString& payload) {
  setDropHoverRow(-1);
  if (!canDrop(i, payload)) return false;
  const Row r = _rows[size_t(i)];
  if (r.kind == Kind::entry) {
    if (const TagFilterEntry* e = entryOf(r)) {
      const auto onDrop = e->onDrop;
      onDrop(payload);
    }
    return true;
  }
  if (payload.startsWith(QLatin1String(kTagPayloadPrefix))) {
    if (const auto onDropTag = _config.onDropTag) onDropTag(payload.mid(qsizetype(qstrlen(kTagPayloadPrefix))), r.path);
  } else if (const auto onDropNote = _config.onDropNote) {
    onDropNote(r.path, payload);
  }
  return true;
}

bool TagTreeModel::isDraggable(int i) const {
  return i >= 0 && i < int(_rows.size()) && _rows[size_t(i)].kind == Kind::tag;
}

void TagTreeModel::openSearch() {
  if (_searchOpen) return;
  _searchOpen = true;
  rebuild();
  emit searchOpened();
}

void TagTreeModel::setQuery(const QString& text) {
  if (text == _query) return;
  _query = text;
  rebuild();
}

bool TagTreeModel::submitSearch() {
  // Looks in the forest already narrowed by the query. Without a match the field stays open and
  // keeps its text.
  const auto match = TagNode::bestMatch(_forest, _query);
  if (!match) return false;
  if (const auto onSelect = _config.onSelect) onSelect(*match);
  closeSearch();
  return true;
}

void TagTreeModel::escapeSearch() {
  if (!_query.isEmpty()) {
    setQuery(QString());
    emit searchCleared();
    return;
  }
  closeSearch();
}

void TagTreeModel::closeSearch() {
  const bool wasOpen = _searchOpen;
  _searchOpen = false;
  _query.clear();
  rebuild();
  // Sent after rebuild(), so listeners find the field's row already gone. On a closed field the
  // query is still cleared, but silently.
  if (wasOpen) emit searchClosed();
}

void TagTreeModel::setDraggingPath(const QString& path) {
  if (path == _draggingPath) return;
  _draggingPath = path;
  // The path can show in more than one row, pinned and in the tree, so the whole list is
  // repainted.
  if (!_rows.empty()) emit dataChanged(index(0), index(int(_rows.size()) - 1));
}

void TagTreeModel::setDropHoverRow(int row) {
  if (row == _dropHover) return;
  const int old = _dropHover;
  _dropHover = row;
  // Only the row left and the row entered repaint; -1, meaning no row, fails the bounds check.
  if (old >= 0 && old < int(_rows.size())) emit dataChanged(index(old), index(old));
  if (row >= 0 && row < int(_rows.size())) emit dataChanged(index(row), index(row));
}
