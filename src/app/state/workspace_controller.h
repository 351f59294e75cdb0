#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/models/note_scope.h"
#include "app/models/quick_filter.h"

// The page a single-column layout shows.
enum class ShellPage { notes, editor };
// The layout of one pass of the column shell.
enum class ShellMode { triple, split, noteFocus, focus, map, graph };
// The visual cover shown in place of the list and the editor.
enum class CoverKind { graph, map };

// One handler slot of the workspace. A later assignment replaces the earlier one; a
// pane that clears it names itself, so it never removes a handler another pane set.
template <typename... Args>
class HandlerSlot {
 public:
  using Handler = std::function<void(Args...)>;
  void set(Handler handler, const void* owner = nullptr) {
    _handler = std::move(handler);
    _owner = owner;
  }
  void clear() { set({}); }
  // Clears the slot only while it still holds `owner`'s handler.
  void clearIfOwner(const void* owner) {
    if (_owner == owner) clear();
  }
  bool isSet() const { return bool(_handler); }
  const void* owner() const { return _owner; }
  void operator()(Args... args) const {
    if (_handler) _handler(args...);
  }

 private:
  Handler _handler;
  const void* _owner = nullptr;
};

// The seeds of a note being composed.
struct ComposeSeeds {
  std::optional<QString> status;
  std::optional<QString> initialBody;
  QStringList extraTags;
};

// The last camera of the graph cover: position and look-at point.
struct GraphCamera {
  double x = 0, y = 0, z = 0, lx = 0, ly = 0, lz = 0;
};

// The shared state of the main window: what is open or composed, what selects the
// list, which page and columns show, focus mode, editor focus, the shown cover, the
// remembered cameras and the data revision. Listeners are told through changed()
// after each change and read the new state from the accessors. The column flags
// mirror AppPrefs.shellTagsVisible/shellNotesVisible both ways.
class WorkspaceController : public QObject {
  Q_OBJECT
 public:
  explicit WorkspaceController(QObject* parent = nullptr);
  ~WorkspaceController() override;

  // Fields.
  const std::optional<QString>& activeTag() const { return _activeTag; }
  NoteScope activeScope() const { return _activeScope; }
  const std::optional<QuickFilter>& activeFilter() const { return _activeFilter; }
  const std::optional<QString>& selectedNoteId() const { return _selectedNoteId; }
  ShellPage page() const { return _page; }
  bool tagsColumnVisible() const { return _tagsColumnVisible; }
  bool notesColumnVisible() const { return _notesColumnVisible; }
  bool focusMode() const { return _focusMode; }
  bool editorFocused() const { return _editorFocused; }
  bool composingNew() const { return _composingNew; }
  const std::optional<QString>& composeStatus() const { return _seeds.status; }
  const std::optional<QString>& composeInitialBody() const { return _seeds.initialBody; }
  const QStringList& composeExtraTags() const { return _seeds.extraTags; }
  int composeSerial() const { return _composeSerial; }
  int dataRevision() const { return _dataRevision; }
  const std::optional<CoverKind>& activeCover() const { return _activeCover; }
  const std::optional<CoverKind>& returnToCover() const { return _returnToCover; }
  std::optional<double> mapCameraLat() const { return _mapLat; }
  std::optional<double> mapCameraLng() const { return _mapLng; }
  std::optional<double> mapCameraZoom() const { return _mapZoom; }
  std::optional<double> graphCameraX() const { return _graph[0]; }
  std::optional<double> graphCameraY() const { return _graph[1]; }
  std::optional<double> graphCameraZ() const { return _graph[2]; }
  std::optional<double> graphCameraLx() const { return _graph[3]; }

  // Derived values.
  bool mapView() const { return _activeCover == CoverKind::map; }
  bool graphView() const { return _activeCover == CoverKind::graph; }
  bool hasGraphCamera() const { return _graph[0] && _graph[1] && _graph[2]; }
  bool preferListOnCompact() const;

  // Handler slots, which panes set directly.
  HandlerSlot<> blurEditorHandler;
  HandlerSlot<int> selectAdjacentHandler;
  HandlerSlot<> focusSearchHandler;

  // Selection and composing.
  void selectNote(const QString& id);
  void composeNew(const ComposeSeeds& seeds = {});
  void clearComposeSeeds();
  void clearSelection();
  void selectAdjacent(int step);

  // List selection.
  void selectTag(const std::optional<QString>& tag);
  void selectFilter(const std::optional<QuickFilter>& filter);
  void selectScope(NoteScope scope);

  // Pages, columns and focus mode.
  void setShellPage(ShellPage page);
  void showNotes();
  void enterFocusMode();
  void exitFocusMode();
  void setNotesColumnVisible(bool visible);
  void toggleNotesColumn();
  void setTagsColumnVisible(bool visible);
  void toggleTagsColumn();

  // Covers and cameras.
  void setCover(const std::optional<CoverKind>& kind);
  void setMapView(bool on);
  void setGraphView(bool on);
  void rememberMapCamera(double lat, double lng, double zoom);
  void forgetMapCamera();
  void rememberGraphCamera(const GraphCamera& camera);
  // {"x","y","z","lx","ly","lz"} in this order; an unset value is 0.
  nlohmann::ordered_json graphCameraJson() const;
  void clearGraphCamera();

  // Revision, editor focus and search.
  void bumpRevision();
  void requestEditorBlur();
  void setEditorFocused(bool focused);
  void focusSearch();
  ShellMode modeForLayout(bool multiColumn, double width) const;

  // Stops following the preferences and drops every listener; not used afterwards.
  void dispose();

 signals:
  void changed();

 private:
  void notify();
  bool leaveCoverForNote();
  bool hasOpenNote() const { return _selectedNoteId.has_value() || _composingNew; }
  void storeNotesColumn(bool visible);
  // The page rule of selectTag and selectFilter when their selection stands.
  void returnToNotesPage();

  std::optional<QString> _activeTag;
  NoteScope _activeScope = NoteScope::all;
  std::optional<QuickFilter> _activeFilter;
  std::optional<QString> _selectedNoteId;
  ShellPage _page = ShellPage::notes;
  bool _tagsColumnVisible = true;
  bool _notesColumnVisible = true;
  bool _focusMode = false;
  bool _editorFocused = false;
  bool _composingNew = false;
  ComposeSeeds _seeds;
  int _composeSerial = 0;
  int _dataRevision = 0;
  std::optional<CoverKind> _activeCover;
  std::optional<CoverKind> _returnToCover;
  std::optional<double> _mapLat, _mapLng, _mapZoom;
  std::optional<double> _graph[6];
  QList<QMetaObject::Connection> _prefListeners;
  bool _disposed = false;
};
