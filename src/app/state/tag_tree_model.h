#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "app/models/tag.h"
#include "app/models/tag_node.h"
#include "app/state/tag_filter_entry.h"
#include "app/util/app_icons.h"

// What the tag pane hands the tree on every build: the data, the selection and the
// actions. The tree relies on nothing the actions return.
struct TagTreeConfig {
  QList<Tag> tags;
  // The tags are still being read: no "No tags yet." until they are known.
  bool tagsLoading = false;
  std::optional<QString> selectedTag;
  std::function<void(const QString& path)> onSelect;
  QStringList pinned;
  std::function<void(const QString& path, const QPoint& globalPos)> onTagActions;
  std::function<void(const QString& path, const QString& noteId)> onDropNote;
  std::function<void(const QString& draggedPath, const QString& targetPath)> onDropTag;
  QList<TagFilterEntry> filters;
  QList<TagFilterEntry> scopes;
  QList<TagFilterEntry> covers;
};

// The tag tree flattened into rows for a list view: scopes, covers, the collapsible
// "FILTERS" section, the pinned "CANOPY" section, the "TAGS" caption or the inline filter
// field, and the visible tag rows. It owns the tree's state (query, open filter field,
// open filters) and the process-wide expansion sets, and carries out the rows' taps,
// toggles, menus and drops, so the view only paints and routes pointer input.
class TagTreeModel : public QAbstractListModel {
  Q_OBJECT
 public:
  // The in-window drag payload of a tag is this prefix and its path; any other text is a note id.
  static constexpr auto kTagPayloadPrefix = "tag:";
  static QString tagPayload(const QString& path);

  enum class Kind { entry, caption, pinned, searchField, tag, emptyLine };
  enum class Group { scope, cover, filter };
  enum class Caption { filters, canopy, tags };

  struct Row {
    Kind kind = Kind::entry;
    Group group = Group::scope;  // entry rows
    int entry = -1;               // entry rows: index in its group
    Caption caption = Caption::tags;
    QString label;  // entry label, caption text, the empty line, a pinned path, a tag's name
    QString path;   // tag and pinned rows
    AppIcon icon = AppIcon::labelOutlined;
    int depth = 0;
    std::optional<qint64> count;
    bool selected = false;
    bool open = false;        // tag and pinned rows with children; the FILTERS caption
    bool hasChildren = false;
    bool toggleable = false;  // the arrow flips the row
    bool indent = false;      // filter rows
    bool acceptsNotes = false;

    bool operator==(const Row&) const = default;
  };

  enum Roles { RowKindRole = Qt::UserRole + 1, PathRole, DepthRole, CountRole, SelectedRole, OpenRole };

  explicit TagTreeModel(QObject* parent = nullptr);
  ~TagTreeModel() override;

  // Paths of the open tag rows (the TAGS section and below pinned rows) and of the open
  // pinned rows; they live as long as the process and are shared by every tree.
  static QSet<QString>& expanded();
  static QSet<QString>& canopyExpanded();

  // A new configuration; the first one, and one whose selected tag differs from the last,
  // opens every prefix of the selected path.
  void setConfig(TagTreeConfig config);
  const TagTreeConfig& config() const { return _config; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  const Row& row(int i) const { return _rows[size_t(i)]; }
  const std::vector<Row>& rows() const { return _rows; }
  // The first row of a kind (and caption), or -1.
  int findRow(Kind kind, const QString& path = QString()) const;
  int findCaption(Caption caption) const;

  // The forest as shown: pruned or filtered as the state says.
  const QList<TagNode>& forest() const { return _forest; }
  bool searching() const { return !_query.trimmed().isEmpty(); }
  const QString& query() const { return _query; }
  bool searchOpen() const { return _searchOpen; }

  // Pointer input on rows.
  void tap(int row);
  void toggle(int row);
  // Runs the row's menu; false when the row has none (the pane then may claim the click).
  bool showActions(int row, const QPoint& globalPos);
  bool canDrop(int row, const QString& payload) const;
  bool drop(int row, const QString& payload);
  bool isDraggable(int row) const;

  // The filter field.
  void openSearch();
  void setQuery(const QString& text);
  // Enter: selects the best match and closes the field; false when nothing matches.
  bool submitSearch();
  // Escape: empties a filled field, closes an empty one.
  void escapeSearch();
  void closeSearch();

  // Looks while a drag is under way.
  const QString& draggingPath() const { return _draggingPath; }
  void setDraggingPath(const QString& path);
  int dropHoverRow() const { return _dropHover; }
  void setDropHoverRow(int row);

 signals:
  // The field was opened (the view focuses it) or closed (the view clears it).
  void searchOpened();
  void searchClosed();
  // The query was emptied from here (Escape on a filled field): the view clears its text.
  void searchCleared();

 private:
  void rebuild();
  void buildRows(std::vector<Row>& out);
  void addTagRows(std::vector<Row>& out, const TagNode& node, int depth, bool expandAll) const;
  void addPinnedRows(std::vector<Row>& out) const;
  const TagFilterEntry* entryOf(const Row& row) const;
  void expandSelection();

  TagTreeConfig _config;
  bool _configured = false;
  QString _query;
  bool _searchOpen = false;
  bool _filtersOpen = true;
  QList<TagNode> _forest;
  std::vector<Row> _rows;
  QString _draggingPath;
  int _dropHover = -1;
};
