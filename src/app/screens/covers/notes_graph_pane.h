#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/screens/covers/cover_stand_in.h"
#include "app/state/cover_source.h"
#include "app/state/note_graph_loader.h"
#include "app/state/workspace_controller.h"
#include "app/util/cover_search.h"
#include "app/util/note_graph.h"
#include "app/widgets/cover_peek.h"
#include "app/widgets/cover_peek_card.h"
#include "app/widgets/cover_peek_lock.h"

class CorvelClient;
class CoverHitStrip;
class CoverPeekLayer;
class CoverTitleBar;
class GraphMessageCard;
template <typename T>
class CoverChoiceBar;
class GraphPageBridge;
class LocalStore;
class QJsonArray;
class QJsonValue;
class QLineEdit;
class QToolButton;

// The graph cover: the notes of the current view as a live graph of note links or of tag
// hubs, drawn by the page "assets/graph/graph.html". The pane owns the data, the search,
// the peeks and the choices and tells the page through script calls; the page answers
// through named handlers. No script is sent before the page reports that it is ready.
class NotesGraphPane : public QWidget {
  Q_OBJECT
 public:
  using Options = CoverStandInOptions;

  // `standalone` is always false in the column shell.
  NotesGraphPane(std::shared_ptr<LocalStore> store, CorvelClient* client, WorkspaceController* workspace,
                 bool standalone = false, Options options = {}, QWidget* parent = nullptr);
  ~NotesGraphPane() override;

  const Options& options() const { return _options; }
  void setOptions(Options options);

  // What the pane holds, for tests and diagnostics.
  GraphPageBridge* bridge() const { return _bridge; }
  QWidget* webView() const { return _view; }
  bool isReady() const { return _ready; }
  bool hasFailed() const { return _failed; }
  const NoteGraph& graph() const { return _graph; }
  NoteGraphKind kind() const { return _kind; }
  QString statusText() const;
  // The peeked note's id or "tag:" and the path of a peeked tag.
  std::optional<QString> peekedId() const;
  const QStringList& orderedHitIds() const { return _coverHits.orderedIds; }
  int hitIndex() const { return _index; }
  QLineEdit* searchField() const;
  CoverTitleBar* titleBar() const { return _titleBar; }
  CoverHitStrip* hitStrip() const { return _strip; }
  CoverPeekCard* peekCard() const { return _card; }
  CoverChoiceBar<NoteGraphKind>* layoutChooser() const { return _choice; }

  static constexpr int kSearchDebounceMs = 280;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _updateTitleBar();
  void _updateHitStrip();
  void _updatePeek(bool rebuilt);
  void _ensureView();
  void _registerHandlers();
  void _redraw();
  void _placeLayers();
  bool _simLive() const;

  // The page bridge, app to page.
  void _call(const QString& function, const QString& args);
  void _pushData();
  void _sendCamera();
  void _sendSelected();
  void _sendLabels();
  void _sendHighlight(const CoverHitMap& hits, const QString& query);
  void _focusNode(const QString& id, int ms);

  // The page's handlers.
  void _onGraphReady();
  void _onGraphError(const QJsonArray& args);
  void _onNodeClick(const QString& id);
  void _onCamera(const QJsonValue& camera);

  void _refresh();
  void _takeGraph(int serial, QFuture<NoteGraphLoader::Result> loaded);
  void _onWorkspace();
  void _focusSearch();
  void _onEscape();

  void _peekNote(const QString& id);
  void _peekTag(const QString& path);
  void _armPeek(CoverPeek peek);
  void _clearPeek();
  void _dropStalePeek();
  void _openNote(const QString& id);
  void _onHub(const QString& path);
  bool _lockHeld() const;

  void _onSearchChanged(const QString& text);
  void _runSearch(const QString& query);
  void _cycleHits(int step);
  void _clearSearch();

  void _setKind(NoteGraphKind kind);
  void _toggleLabelNotes();
  void _toggleLabelTags();
  void _fitAll();

  CoverSource _source;
  QPointer<WorkspaceController> _workspace;
  Options _options;
  std::unique_ptr<NoteGraphLoader> _loader;

  // The page.
  GraphPageBridge* _bridge = nullptr;
  QWidget* _view = nullptr;
  bool _ready = false;
  bool _failed = false;
  QString _failureMessage;

  // What was loaded last; revision -1: never.
  int _lastRevision = -1;
  std::optional<QString> _lastTag;
  NoteScope _lastScope = NoteScope::all;
  std::optional<QuickFilter> _lastFilter;
  int _loadSerial = 0;
  bool _readOnce = false;  // a read has ended, its graph taken or failed
  // Without a library there is nothing to read.
  bool _readEnded() const { return !_loader || _readOnce; }

  NoteGraphKind _kind = NoteGraphKind::links;
  NoteGraph _graph;
  QString _graphJson;
  QHash<QString, Note> _notes;
  QSet<QString> _visibleIds;
  int _noteCount = 0;
  // The notes of the view; more than _noteCount when the graph draws only the most connected.
  qsizetype _viewNotes = 0;
  int _tagCount = 0;
  int _linkCount = 0;

  // Search.
  CoverHits _coverHits;
  int _index = 0;
  int _searchSerial = 0;
  QTimer _debounce;

  bool _labelNotes = false;
  bool _labelTags = true;
  std::optional<CoverPeek> _peek;
  CoverPeekLock _lock;

  // The widgets.
  CoverTitleBar* _titleBar = nullptr;
  CoverHitStrip* _strip = nullptr;
  CoverChoiceBar<NoteGraphKind>* _choice = nullptr;
  QToolButton* _noteLabels = nullptr;
  QToolButton* _tagLabels = nullptr;
  QWidget* _area = nullptr;
  CoverPeekLayer* _peekLayer = nullptr;
  QPointer<CoverPeekCard> _card;
  QWidget* _loading = nullptr;
  GraphMessageCard* _message = nullptr;
};
