/*
 * Shows the notes of the current workspace view as a graph in an embedded web page, with search,
 * peek cards and display choices in native widgets around and over it. A workspace change reaches
 * _onWorkspace, which builds the page on first need and starts a load when the data or the view
 * differs. The loaded graph comes back through _takeGraph, which updates the counts, the widgets
 * and then the page. Clicks, camera moves and keys in the page return through named handlers.
 * Loads and searches carry serial numbers, so an answer overtaken by a newer request is dropped.
 */
#include "app/screens/covers/notes_graph_pane.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/screens/covers/graph_message_card.h"
#include "app/screens/shared/web_views.h"
#include "app/services/app_prefs.h"
#include "app/services/graph_page_bridge.h"
#include "app/util/count_texts.h"
#include "app/util/futures.h"
#include "app/util/js_literal.h"
#include "app/util/json_text.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/cover_choice_bar.h"
#include "app/widgets/cover_hit_strip.h"
#include "app/widgets/cover_peek_card.h"
#include "app/widgets/cover_peek_layer.h"
#include "app/widgets/cover_titlebar.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/icon_tool_button.h"

namespace {

// The cover is drawn on near-black whatever the theme.
const QColor kBackground(0x05, 0x06, 0x0D);
const QColor kLight(232, 234, 246);
const QColor kOn(0x6e, 0xa8, 0xfe);

// The guard makes a script do nothing while the page has not defined its object, instead of
// raising an error. With the function "pause" the full script reads: window.CorvelGraph &&
// CorvelGraph.pause().
const QString kOpening = QStringLiteral("window.CorvelGraph && CorvelGraph.");

std::string paneJsonText(const QString& text) { return text.toStdString(); }

// Page arguments are loosely typed, so numbers and booleans are turned into text too: true gives
// "true". A missing argument, a null, an array or an object gives a null string, which the click
// handlers ignore as empty.
QString firstArgText(const QJsonArray& args) {
  if (args.isEmpty()) return QString();
  const QJsonValue first = args.at(0);
  if (first.isString()) return first.toString();
  if (first.isDouble()) return QString::number(first.toDouble());
  if (first.isBool()) return first.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return QString();
}

}  // namespace

NotesGraphPane::NotesGraphPane(std::shared_ptr<LocalStore> store, CorvelClient* client, WorkspaceController* workspace,
                               bool, Options options, QWidget* parent)
    : QWidget(parent), _source(std::move(store), client), _workspace(workspace) {
  setObjectName(QStringLiteral("notesGraphPane"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  pal.setColor(QPalette::WindowText, kLight);
  setPalette(pal);
  // Without a library path there is no loader. _refresh then records the view but reads nothing,
  // and _readEnded() is true from the start, so the pane does not wait for a read.
  if (const QString path = _source.libraryPath(); !path.isEmpty()) _loader = std::make_unique<NoteGraphLoader>(path);

  _kind = noteGraphKindFromName(AppPrefs::graphKind().value());
  _labelNotes = AppPrefs::graphLabelNotes().value();
  _labelTags = AppPrefs::graphLabelTags().value();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _titleBar = new CoverTitleBar(this);
  _choice = new CoverChoiceBar<NoteGraphKind>(this);
  _noteLabels = iconToolButton(this, AppIcon::notes, kLight, QString(), QStringLiteral("graphNoteLabels"));
  _tagLabels = iconToolButton(this, AppIcon::labelOutlined, kLight, QString(), QStringLiteral("graphTagLabels"));
  for (QToolButton* b : {_noteLabels, _tagLabels}) b->setCheckable(true);
  // Checkable, they read as "Note titles, checked"; the tooltip says what a click does.
  _noteLabels->setAccessibleName(QStringLiteral("Note titles"));
  _tagLabels->setAccessibleName(QStringLiteral("Tag labels"));
  connect(_noteLabels, &QToolButton::clicked, this, &NotesGraphPane::_toggleLabelNotes);
  connect(_tagLabels, &QToolButton::clicked, this, &NotesGraphPane::_toggleLabelTags);
  column->addWidget(_titleBar);
  _strip = new CoverHitStrip(this);
  _strip->hide();
  column->addWidget(_strip);
  _area = new QWidget(this);
  _area->setObjectName(QStringLiteral("graphArea"));
  // The area can change height while the pane keeps its size, as when the hit strip is shown or
  // hidden, so its own resizes have to be watched as well.
  _area->installEventFilter(this);
  column->addWidget(_area, 1);

  _loading = new QWidget(_area);
  _loading->setObjectName(QStringLiteral("graphLoading"));
  _loading->setAutoFillBackground(true);
  _loading->setPalette(pal);
  // The spinner panel covers the whole area while shown; mouse events pass through it as if it
  // were not there.
  _loading->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* spinner = new BusySpinner(22, 2.5, _loading);
  spinner->setColor(kLight);
  auto* spinnerLayout = new QVBoxLayout(_loading);
  spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
  _message = new GraphMessageCard(_area);
  _message->hide();
  _peekLayer = new CoverPeekLayer(_area);

  _debounce.setSingleShot(true);
  _debounce.setInterval(kSearchDebounceMs);
  // The query is read when the timer fires, not when it was started, so the search uses the text
  // as it stands then.
  connect(&_debounce, &QTimer::timeout, this, [this] { _runSearch(searchField()->text().trimmed()); });

  if (_workspace) connect(_workspace, &WorkspaceController::changed, this, &NotesGraphPane::_onWorkspace);
  // These calls come last because they use the widgets made above: setOptions fills the title bar,
  // and _onWorkspace may create the view and place every layer of the area. Calling _onWorkspace
  // directly picks up a graph cover that is already open, for which no further change signal need
  // come.
  setOptions(std::move(options));
  _onWorkspace();
  _redraw();
}

// The search handler captures a bare pointer to this pane, so it must be taken back before the
// pane goes. Clearing _ready makes _call drop whatever is still sent during teardown.
NotesGraphPane::~NotesGraphPane() {
  if (_workspace) _workspace->focusSearchHandler.clearIfOwner(this);
  _debounce.stop();
  _lock.cancel();
  _ready = false;
  // The view goes before the bridge that owns its page.
  delete _view;
  _view = nullptr;
}

void NotesGraphPane::setOptions(Options options) {
  _options = std::move(options);
  _updateTitleBar();
}

QLineEdit* NotesGraphPane::searchField() const { return _titleBar->searchField(); }

// Creates the bridge and the web view once, on first need; later calls return at once. Handlers
// are registered before load() so that the page cannot report graphReady to nobody.
void NotesGraphPane::_ensureView() {
  if (_view) return;
  _bridge = new GraphPageBridge(this);
  _registerHandlers();
  _view = WebViews::make(_area);
  _view->setObjectName(QStringLiteral("graphWebView"));
  _view->setContextMenuPolicy(Qt::NoContextMenu);
  WebViews::show(_view, _bridge->page());
  // A new child widget is stacked on top of its siblings; lowering the view keeps the spinner, the
  // message and the peek card above it.
  _view->lower();
  // A page slow to start (a loaded machine, a large library read meanwhile) is still
  // starting: only its own error message fails it.
  _bridge->load();
  _placeLayers();
  _view->show();
}

void NotesGraphPane::_registerHandlers() {
  _bridge->setHandler(QStringLiteral("graphReady"), [this](const QJsonArray&) { _onGraphReady(); });
  // Hits are restricted to the notes that were in the graph when the search ran. Once the page
  // reports its data, the current query is run again without the debounce, so hits and highlight
  // match the new graph.
  _bridge->setHandler(QStringLiteral("graphData"), [this](const QJsonArray&) {
    const QString query = searchField()->text().trimmed();
    if (!query.isEmpty()) _runSearch(query);
  });
  _bridge->setHandler(QStringLiteral("graphError"), [this](const QJsonArray& args) { _onGraphError(args); });
  _bridge->setHandler(QStringLiteral("nodeClick"), [this](const QJsonArray& args) { _onNodeClick(firstArgText(args)); });
  _bridge->setHandler(QStringLiteral("tagClick"),
                      [this](const QJsonArray& args) { _peekTag(firstArgText(args).trimmed()); });
  _bridge->setHandler(QStringLiteral("emptyClick"), [this](const QJsonArray&) { _clearPeek(); });
  _bridge->setHandler(QStringLiteral("cameraChange"), [this](const QJsonArray& args) {
    if (!args.isEmpty()) _onCamera(args.at(0));
  });
  _bridge->setHandler(QStringLiteral("focusSearch"), [this](const QJsonArray&) { _focusSearch(); });
  _bridge->setHandler(QStringLiteral("escape"), [this](const QJsonArray&) { _onEscape(); });
  _bridge->setHandler(QStringLiteral("cycleHits"), [this](const QJsonArray& args) {
    const QJsonValue n = args.isEmpty() ? QJsonValue() : args.at(0);
    // A missing or non-numeric argument steps one hit forward. Fractions are cut towards zero, so
    // 1.9 steps by 1 and -1 steps back.
    _cycleHits(n.isDouble() ? int(std::trunc(n.toDouble())) : 1);
  });
}

// ---- Page bridge, app to page ----

void NotesGraphPane::_call(const QString& function, const QString& args) {
  // A call made before graphReady is dropped, not queued; the state reaches the page later through
  // _pushData. The arguments go into the script as they are, so callers must pass text that is
  // already a JavaScript literal or JSON.
  if (!_bridge || !_ready) return;
  _bridge->run(kOpening + function + QLatin1Char('(') + args + QLatin1Char(')'));
}

// Sends the page its whole state, data first. The JSON that came with the load is used when there
// is some, otherwise the graph is serialised here. The search highlight is not part of it: the
// graphData handler brings that up to date.
void NotesGraphPane::_pushData() {
  if (!_ready) return;
  _call(QStringLiteral("setData"), _graphJson.isEmpty() ? _graph.toJsonString() : _graphJson);
  _sendCamera();
  _sendSelected();
  _sendLabels();
}

void NotesGraphPane::_sendCamera() {
  // With no remembered camera nothing is sent. That is the case after _fitAll, a change of kind or
  // a change of view, which all clear it.
  if (_workspace && _workspace->hasGraphCamera())
    _call(QStringLiteral("setCamera"), jsonDump(_workspace->graphCameraJson()));
}

void NotesGraphPane::_sendSelected() {
  const std::optional<QString> peeked = peekedId();
  std::optional<QString> selection = peeked;
  // An open peek takes precedence over the workspace's selected note. With the tag "work" peeked
  // and "home" as the active tag, the page gets "tag:work" and "home"; whichever is absent is sent
  // as null.
  if (!selection && _workspace) selection = _workspace->selectedNoteId();
  const std::optional<QString> tag = _workspace ? _workspace->activeTag() : std::nullopt;
  _call(QStringLiteral("setSelected"), (selection ? jsStringLiteral(*selection) : QStringLiteral("null")) +
                                           QStringLiteral(", ") + (tag ? jsStringLiteral(*tag) : QStringLiteral("null")));
}

void NotesGraphPane::_sendLabels() {
  _call(QStringLiteral("setLabels"), jsonDump({{"notes", _labelNotes}, {"tags", _labelTags}}));
}

void NotesGraphPane::_sendHighlight(const CoverHitMap& hits, const QString& query) {
  // Created explicitly as an object so that no hits are sent as {} and not as null. This type also
  // keeps the keys in the order in which they were inserted.
  nlohmann::ordered_json map = nlohmann::ordered_json::object();
  for (const QString& id : hits.ids()) map[paneJsonText(id)] = paneJsonText(hits.kind(id));
  _call(QStringLiteral("setHighlight"), jsonDump({{"hits", map}, {"query", paneJsonText(query)}}));
}

void NotesGraphPane::_focusNode(const QString& id, int ms) {
  // A peek card over the view's centre would hide the node it focuses: the node goes to
  // the middle of the part above the card instead.
  int lift = 0;
  if (_card && _peekLayer->isVisibleTo(this) && _view) {
    const QRect card(_view->mapFrom(_area, _peekLayer->geometry().topLeft()), _peekLayer->size());
    const QPoint centre = _view->rect().center();
    // The lift is the distance from the view's centre up to the middle of the free part. In a view
    // 600 high the centre is at y 299; with the card's top at 200 the lift is 299 - 100 = 199,
    // which puts the node at y 100. A card top above the view counts as 0. A lift of 0 is left out
    // of the call.
    if (card.contains(centre)) lift = centre.y() - qMax(0, card.top()) / 2;
  }
  _call(QStringLiteral("focusNode"), jsStringLiteral(id) + QStringLiteral(", ") + QString::number(ms) +
                                         (lift > 0 ? QStringLiteral(", ") + QString::number(lift) : QString()));
}

// ---- The page's handlers ----

void NotesGraphPane::_onGraphReady() {
  // Only the first report counts. A graph loaded before this point was kept but could not be
  // pushed, so the closing _refresh starts a load whose result does reach the page.
  if (_ready) return;
  _ready = true;
  _failed = false;
  _failureMessage.clear();
  _redraw();
  _refresh();
}

void NotesGraphPane::_onGraphError(const QJsonArray& args) {
  _failed = true;
  // No argument gives the fixed text. An argument that cannot be read as text leaves the message
  // empty, and _redraw then shows its own general sentence.
  _failureMessage = args.isEmpty() ? QStringLiteral("Graph failed to start") : firstArgText(args);
  _redraw();
}

void NotesGraphPane::_onNodeClick(const QString& id) {
  if (id.isEmpty()) return;
  // Notes and tag hubs share one id space in the page. A hub id such as "tag:work" yields the path
  // "work" and opens a tag peek; other ids are looked up as notes.
  if (const std::optional<QString> path = tagPathFromHubId(id)) return _peekTag(*path);
  _peekNote(id);
}

void NotesGraphPane::_onCamera(const QJsonValue& camera) {
  if (!camera.isObject() || !_workspace) return;
  const QJsonObject c = camera.toObject();
  // A position without all three of x, y and z is ignored, so a partial report cannot overwrite
  // the remembered camera. The lx, ly and lz values may be missing and then count as 0.
  if (!c.value("x").isDouble() || !c.value("y").isDouble() || !c.value("z").isDouble()) return;
  const auto num = [&](const char* key) { return c.value(key).isDouble() ? c.value(key).toDouble() : 0.0; };
  _workspace->rememberGraphCamera({num("x"), num("y"), num("z"), num("lx"), num("ly"), num("lz")});
}

// ---- Loading ----

void NotesGraphPane::_refresh() {
  if (!_workspace) return;
  // A revision of -1 means that nothing was asked for yet, so the first load keeps a camera
  // remembered from before. Later, another tag, scope or filter shows other notes and the old
  // camera is forgotten; a change of the data alone keeps it.
  const bool viewChanged = _lastRevision != -1 && (_workspace->activeTag() != _lastTag ||
                                                   _workspace->activeScope() != _lastScope ||
                                                   _workspace->activeFilter() != _lastFilter);
  // Recorded when the load is asked for, not when it ends, so that further change signals in the
  // meantime do not start the same load again.
  _lastRevision = _workspace->dataRevision();
  _lastTag = _workspace->activeTag();
  _lastScope = _workspace->activeScope();
  _lastFilter = _workspace->activeFilter();
  if (viewChanged) _workspace->clearGraphCamera();
  if (!_loader) return;
  // Each load gets a new number, and _takeGraph accepts only the latest. If loads 3 and 4 are both
  // under way and 3 answers last, it finds _loadSerial at 4 and is dropped.
  const int serial = ++_loadSerial;
  QPointer<NotesGraphPane> self(this);
  Futures::then(
      _loader->load(_kind, {_lastScope, _lastTag, _lastFilter}), this,
      [self, serial](QFuture<NoteGraphLoader::Result> f) {
        // A load already done when it was asked for would be taken inside the asking call,
        // ahead of the page calls that call makes after it (the resume on coming back).
        QMetaObject::invokeMethod(
            self,
            [self, serial, f] {
              if (self) self->_takeGraph(serial, f);
            },
            Qt::QueuedConnection);
      });
}

void NotesGraphPane::_takeGraph(int serial, QFuture<NoteGraphLoader::Result> f) {
  if (serial != _loadSerial) return;
  // Set before the result is looked at, because a failed read also ends the waiting; otherwise the
  // spinner would stay.
  _readOnce = true;
  NoteGraphLoader::Result result;
  try {
    // Rethrows here an exception that was stored in the future.
    result = f.result();
  } catch (...) {
    // The graph and counts stay as they were.
    _redraw();
    return;
  }
  _graph = std::move(result.graph);
  _graphJson = std::move(result.json);
  _notes = std::move(result.notes);
  // Holds the ids of notes, not of tag hubs. Search answers are restricted to this set, so it has
  // to be rebuilt with every graph that is taken.
  _visibleIds.clear();
  _noteCount = _tagCount = 0;
  for (const NoteGraphNode& node : std::as_const(_graph.nodes)) {
    if (node.isTag()) {
      ++_tagCount;
    } else {
      ++_noteCount;
      _visibleIds.insert(node.id);
    }
  }
  _linkCount = int(_graph.links.size());
  _viewNotes = result.viewNotes;
  // Comes before the redraw and the push, so that neither the card nor the selection sent to the
  // page refers to something the new graph no longer has.
  _dropStalePeek();
  _redraw();
  _pushData();
}

// Decides between resume and pause for the page. A graph that is marked as the cover to return to
// keeps its view and its data but is paused.
bool NotesGraphPane::_simLive() const {
  return _workspace && _workspace->activeCover() == CoverKind::graph && _workspace->returnToCover() != CoverKind::graph;
}

void NotesGraphPane::_onWorkspace() {
  if (!_workspace) return;
  const bool active = _workspace->activeCover() == CoverKind::graph;
  // Nothing is created or loaded unless the graph is the active cover or the one to return to, so
  // the cost of a web view is put off until the graph is wanted.
  if (!active && _workspace->returnToCover() != CoverKind::graph) return;
  _ensureView();
  if (_workspace->dataRevision() != _lastRevision || _workspace->activeTag() != _lastTag ||
      _workspace->activeScope() != _lastScope || _workspace->activeFilter() != _lastFilter)
    _refresh();
  // The tag peek's filter button names what a press does now: the active tag may have
  // changed from the card itself or from anywhere else.
  if (_peek && std::holds_alternative<CoverTagPeek>(*_peek)) _updatePeek(true);
  // The owner is compared first so that the handler is not set anew on every change signal. The
  // destructor relies on the same owner to take it back.
  if (active && _workspace->focusSearchHandler.owner() != this)
    _workspace->focusSearchHandler.set([this] { _focusSearch(); }, this);
  if (_ready) {
    if (_simLive()) {
      _call(QStringLiteral("resume"), QString());
      _sendSelected();
    } else {
      _call(QStringLiteral("pause"), QString());
    }
  }
}

void NotesGraphPane::_focusSearch() {
  QPointer<NotesGraphPane> self(this);
  // The focus is set on the next turn of the event loop, after the current event has been handled.
  // Visibility is checked then as well, since the pane may have been hidden or deleted in between.
  QTimer::singleShot(0, this, [self] {
    if (self && self->isVisible()) self->searchField()->setFocus(Qt::ShortcutFocusReason);
  });
}

void NotesGraphPane::_onEscape() {
  // Each press undoes one thing: the peek, then the search text, then the field's focus, and at
  // last the graph view itself. While the peek is locked, _clearPeek does nothing, but the press
  // is still used up and does not go on to clear the search.
  if (_peek) return _clearPeek();
  if (!searchField()->text().isEmpty()) return _clearSearch();
  if (searchField()->hasFocus()) {
    searchField()->clearFocus();
    // With the focus in the view, the next Escape arrives through the page's "escape" handler and
    // ends up here again.
    if (_view) _view->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (_workspace) _workspace->setGraphView(false);
}

// ---- Peeks ----

std::optional<QString> NotesGraphPane::peekedId() const {
  if (!_peek) return std::nullopt;
  if (const auto* note = std::get_if<CoverNotePeek>(&*_peek)) return note->note.id;
  if (const auto* tag = std::get_if<CoverTagPeek>(&*_peek)) return tagHubId(tag->tag);
  return std::nullopt;
}

bool NotesGraphPane::_lockHeld() const { return _lock.locked(); }

void NotesGraphPane::_peekNote(const QString& id) {
  if (id.isEmpty()) return;
  if (const std::optional<QString> path = tagPathFromHubId(id)) return _peekTag(*path);
  const auto* open = _peek ? std::get_if<CoverNotePeek>(&*_peek) : nullptr;
  // A click on the note already peeked does not arm the lock again; it just brings the node back
  // to the middle. An id that is not among the loaded notes gets neither a peek nor a focus.
  if (!open || open->note.id != id) {
    const auto note = _notes.constFind(id);
    if (note == _notes.constEnd()) return;
    _armPeek(CoverNotePeek{*note});
  }
  _focusNode(id, 450);
}

void NotesGraphPane::_peekTag(const QString& path) {
  if (path.isEmpty()) return;
  const auto* open = _peek ? std::get_if<CoverTagPeek>(&*_peek) : nullptr;
  if (!open || open->tag != path) _armPeek(CoverTagPeek{path, notesUnderTag(path, _notes.values())});
  _focusNode(tagHubId(path), 450);
}

// Opens a peek and locks it. Until the lock ends, closing the card, opening its note and pressing
// its tag filter are ignored. The lock is armed before _updatePeek(true) so that the card shows
// its locked state from the start.
void NotesGraphPane::_armPeek(CoverPeek peek) {
  _peek = std::move(peek);
  QPointer<NotesGraphPane> self(this);
  _lock.arm([self] {
    if (self) self->_updatePeek(false);
  });
  _updatePeek(true);
  _redraw();
  _sendSelected();
}

void NotesGraphPane::_clearPeek() {
  // The close button, Escape and a click on empty space all come through here and respect the
  // lock. _dropStalePeek and _setKind reset the peek directly, because there it must go even while
  // locked.
  if (!_peek || _lockHeld()) return;
  _peek.reset();
  _updatePeek(true);
  _redraw();
  _sendSelected();
}

// A note peek is stale when its note was not loaded, a tag peek when the graph has no hub for its
// path. There is no redraw and no selection sent here, as _takeGraph does both right after.
void NotesGraphPane::_dropStalePeek() {
  if (!_peek) return;
  bool stale = false;
  if (const auto* note = std::get_if<CoverNotePeek>(&*_peek)) {
    stale = !_notes.contains(note->note.id);
  } else if (const auto* tag = std::get_if<CoverTagPeek>(&*_peek)) {
    stale = std::none_of(_graph.nodes.begin(), _graph.nodes.end(),
                         [&](const NoteGraphNode& n) { return n.isTag() && n.tag == tag->tag; });
  }
  if (stale) {
    _peek.reset();
    _updatePeek(true);
  }
}

void NotesGraphPane::_openNote(const QString& id) {
  if (_lockHeld() || !_workspace) return;
  _workspace->selectNote(id);
}

void NotesGraphPane::_onHub(const QString& path) {
  if (path.isEmpty() || _lockHeld() || !_workspace) return;
  // Works as a toggle: pressing the filter for "work" selects it, and pressing it again while it
  // is active clears it.
  if (_workspace->activeTag() == path) _workspace->selectTag(std::nullopt);
  else _workspace->selectTag(path);
}

// Brings the card in line with _peek. With rebuilt false an existing card keeps its content and
// only its lock state is refreshed; a missing card is filled in either case. The card is held by a
// QPointer, so one deleted elsewhere reads as null and is made anew.
void NotesGraphPane::_updatePeek(bool rebuilt) {
  if (!_peek) {
    if (_card) _peekLayer->setFields({CoverPeekCorner::trailing, nullptr});
    _card = nullptr;
    return;
  }
  if (rebuilt || !_card) {
    if (!_card) _card = new CoverPeekCard;
    CoverPeekCard::Fields fields;
    fields.peek = *_peek;
    QPointer<NotesGraphPane> self(this);
    fields.onClose = [self] {
      if (self) self->_clearPeek();
    };
    if (const auto* note = std::get_if<CoverNotePeek>(&*_peek)) {
      // The id is copied into the callback, as _peek may be replaced or reset while the card still
      // holds it.
      const QString id = note->note.id;
      fields.onOpen = [self, id] {
        if (self) self->_openNote(id);
      };
    }
    fields.onPeekNote = [self](const Note& n) {
      if (self) self->_peekNote(n.id);
    };
    if (const auto* tag = std::get_if<CoverTagPeek>(&*_peek)) {
      const QString path = tag->tag;
      fields.onTag = [self, path] {
        if (self) self->_onHub(path);
      };
      fields.tagSelected = _workspace && _workspace->activeTag() == path;
    }
    _card->setFields(std::move(fields));
    _peekLayer->setFields({CoverPeekCorner::trailing, _card});
  }
  _card->setLocked(_lock.locked());
}

// ---- Search ----

void NotesGraphPane::_onSearchChanged(const QString& text) {
  // Every edit restarts the wait: keys at 0, 100 and 200 ms lead to one search at about 480 ms. A
  // field emptied or left with spaces is cleared at once, without waiting.
  _debounce.stop();
  if (!text.trimmed().isEmpty()) _debounce.start();
  else _runSearch(QString());
}

void NotesGraphPane::_runSearch(const QString& query) {
  // Raised before the empty check, so that clearing the search also makes an answer still under
  // way out of date.
  const int serial = ++_searchSerial;
  if (query.isEmpty()) {
    _coverHits = CoverHits::empty();
    _index = 0;
    _redraw();
    _sendHighlight({}, QString());
    return;
  }
  if (!_source.hasStore()) return;
  QPointer<NotesGraphPane> self(this);
  Futures::then(_source.search(query), this, [self, serial, query](QFuture<CoverSearchResult> f) {
    // A search the user typed past, or one answered after the cover closed, is dropped.
    if (!self || serial != self->_searchSerial || self->searchField()->text().trimmed() != query) return;
    CoverSearchResult result;
    try {
      result = f.result();
    } catch (...) {
      return;  // the device's search failed: the hits stay as they were
    }
    self->_coverHits = restrictCoverHits(result, self->_visibleIds, self->_source.serverSearches());
    self->_index = 0;
    self->_redraw();
    // Among tag hubs the hits are expanded for the highlight alone. The status text and the strip
    // go on counting the hits in _coverHits.
    self->_sendHighlight(self->_kind == NoteGraphKind::tags
                             ? expandTagGraphHits(self->_graph, self->_coverHits.hits, query)
                             : self->_coverHits.hits,
                         query);
    if (!self->_coverHits.orderedIds.isEmpty()) self->_focusNode(self->_coverHits.orderedIds.first(), 700);
  });
}

void NotesGraphPane::_cycleHits(int step) {
  const QStringList& ids = _coverHits.orderedIds;
  if (ids.isEmpty()) return;
  const int n = int(ids.size());
  // The remainder of a negative number is negative in C++, so n is added before the second one.
  // With 5 hits, stepping back from 0 gives (-1 + 5) % 5 = 4, and stepping on from 4 gives 0.
  _index = ((_index + step) % n + n) % n;
  _redraw();
  _focusNode(ids.at(_index), 550);
}

// The field is emptied before the search is run, because the redraw inside it reads the field to
// decide on the status text and whether the strip is shown.
void NotesGraphPane::_clearSearch() {
  _debounce.stop();
  searchField()->clear();
  _runSearch(QString());
}

// ---- Choices ----

void NotesGraphPane::_setKind(NoteGraphKind kind) {
  // Choosing the current kind again neither saves nor loads; the redraw just hands the choice bar
  // its value once more.
  if (kind == _kind) return _redraw();
  _kind = kind;
  _peek.reset();
  _updatePeek(true);
  _redraw();
  AppPrefs::setGraphKind(noteGraphKindName(kind));
  // _refresh compares tag, scope and filter but not the kind, so the camera of the other layout
  // has to be forgotten here.
  if (_workspace) _workspace->clearGraphCamera();
  _refresh();
}

// Changing labels needs no new load: the choice is drawn, saved and sent to the page. If the page
// is not ready, _pushData sends it later.
void NotesGraphPane::_toggleLabelNotes() {
  _labelNotes = !_labelNotes;
  _redraw();
  AppPrefs::setGraphLabelNotes(_labelNotes);
  _sendLabels();
}

void NotesGraphPane::_toggleLabelTags() {
  _labelTags = !_labelTags;
  _redraw();
  AppPrefs::setGraphLabelTags(_labelTags);
  _sendLabels();
}

void NotesGraphPane::_fitAll() {
  // Forgotten before the fit is asked for, so that a camera the page reports as a result of the
  // fit is kept.
  if (_workspace) _workspace->clearGraphCamera();
  _call(QStringLiteral("zoomToFit"), QString());
}

// ---- Drawing ----

QString NotesGraphPane::statusText() const {
  if (!_readEnded()) return QString();
  // A query takes precedence over the totals. Text made of spaces counts as no query, by the same
  // rule as in the search and the hit strip.
  if (!searchField()->text().trimmed().isEmpty())
    return CountTexts::plural(_coverHits.hits.size(), QStringLiteral("hit"));
  // With 5,000 notes in the view and 2,000 of them drawn, the text starts with "Showing 2,000 of
  // 5,000 notes" and ends with the tag or link count of the drawn graph.
  if (_viewNotes > _noteCount) {
    // A view larger than the page can lay out draws its most connected notes, and says so.
    const QLocale numbers(QLocale::English);
    return QStringLiteral("Showing %1 of %2 notes · ").arg(numbers.toString(_noteCount), numbers.toString(_viewNotes)) +
           (_kind == NoteGraphKind::tags ? CountTexts::plural(_tagCount, QStringLiteral("tag"))
                                         : CountTexts::plural(_linkCount, QStringLiteral("link")));
  }
  if (_kind == NoteGraphKind::tags)
    return CountTexts::plural(_noteCount, QStringLiteral("note")) + QStringLiteral(" · ") +
           CountTexts::plural(_tagCount, QStringLiteral("tag"));
  if (_noteCount == 1) return QStringLiteral("1 note");
  return CountTexts::plural(_noteCount, QStringLiteral("note")) + QStringLiteral(" · ") +
         CountTexts::plural(_linkCount, QStringLiteral("link"));
}

// Brings the native widgets in line with the members and sends nothing to the page. A failure wins
// over the spinner, and the spinner over the "no notes" message, which needs both a ready page and
// an ended read.
void NotesGraphPane::_redraw() {
  _updateTitleBar();
  _updateHitStrip();
  // Until the first read has ended there is nothing to tell of the library: "loading", not
  // "no notes".
  _loading->setVisible(!_failed && (!_ready || !_readEnded()));
  if (_failed) {
    _message->setContent(AppIcon::blurOff, QStringLiteral("Graph could not start"),
                         _failureMessage.isEmpty() ? QStringLiteral("This device could not open the graph view.")
                                                   : _failureMessage);
    _message->show();
  } else if (_ready && _readEnded() && _noteCount == 0) {
    _message->setContent(AppIcon::hub, QStringLiteral("No notes in this view"),
                         _kind == NoteGraphKind::tags
                             ? QStringLiteral("Write a note, or clear the tag filter. Notes gather around a hub for "
                                              "each tag they carry.")
                             : QStringLiteral("Write a note, or clear the tag filter. Links between notes show up as "
                                              "threads here."));
    _message->show();
  } else {
    _message->hide();
  }
  _placeLayers();
}

void NotesGraphPane::_updateTitleBar() {
  _choice->setFields({_kind,
                      {{NoteGraphKind::links, QStringLiteral("Links"), QStringLiteral("Notes connected by note links")},
                       {NoteGraphKind::tags, QStringLiteral("Tags"), QStringLiteral("Notes gathered around tag hubs")}},
                      [this](const NoteGraphKind& kind) { _setKind(kind); }});
  // setChecked does not emit clicked, so setting the state here cannot call the toggle slots
  // again.
  _noteLabels->setChecked(_labelNotes);
  _noteLabels->setToolTip(_labelNotes ? QStringLiteral("Hide note titles") : QStringLiteral("Show note titles"));
  _noteLabels->setIcon(makeIcon(AppIcon::notes, _labelNotes ? kOn : kLight, 18));
  _tagLabels->setChecked(_labelTags);
  _tagLabels->setToolTip(_labelTags ? QStringLiteral("Hide tag labels") : QStringLiteral("Show tag labels"));
  _tagLabels->setIcon(makeIcon(AppIcon::labelOutlined, _labelTags ? kOn : kLight, 18));

  CoverTitleBar::Fields fields;
  fields.icon = AppIcon::hub;
  fields.title = QStringLiteral("Graph");
  fields.hint = QStringLiteral("Filter by keyword or meaning");
  fields.onChanged = [this](const QString& text) { _onSearchChanged(text); };
  fields.onSubmitted = [this] { _cycleHits(1); };
  fields.onEscape = [this] { _onEscape(); };
  fields.status = statusText();
  fields.onFitAll = [this] { _fitAll(); };
  fields.onShowNotesList = [this] {
    if (_workspace) _workspace->setGraphView(false);
  };
  // The clear action exists only while the field holds text. Spaces count here, so that they can
  // be removed too.
  if (!searchField()->text().isEmpty()) fields.onClear = [this] { _clearSearch(); };
  fields.offline = _coverHits.offline;
  fields.showTagsButton = _options.showTagsButton;
  fields.onShowTags = [this] {
    if (_options.onOpenTags) _options.onOpenTags();
  };
  fields.actions = {_choice, _noteLabels, _tagLabels};
  _titleBar->setFields(std::move(fields));
}

void NotesGraphPane::_updateHitStrip() {
  const bool shown = !searchField()->text().trimmed().isEmpty();
  _strip->setVisible(shown);
  if (!shown) return;
  CoverHitStrip::Fields fields;
  fields.hits = _coverHits.hits;
  fields.current = _index;
  fields.count = int(_coverHits.orderedIds.size());
  fields.hiddenCount = _coverHits.hiddenCount;
  fields.onPrevious = [this] { _cycleHits(-1); };
  fields.onNext = [this] { _cycleHits(1); };
  // Hidden hits are offered only under an active tag, since the action clears that tag: 3 of them
  // read "3 more outside this tag". The tag change then leads to a new load, after which the query
  // runs again.
  if (_workspace && _workspace->activeTag() && _coverHits.hiddenCount > 0) {
    fields.hiddenLabel = QString::number(_coverHits.hiddenCount) + QStringLiteral(" more outside this tag");
    fields.onHiddenAction = [this] {
      if (_workspace) _workspace->selectTag(std::nullopt);
    };
  }
  _strip->setFields(std::move(fields));
}

// The area has no layout, so sizes and stacking are set by hand. The order of the raise calls
// matters: the message ends up above the spinner and the peek card above both. The view may not
// exist yet.
void NotesGraphPane::_placeLayers() {
  const QRect all = _area->rect();
  if (_view) _view->setGeometry(all);
  _loading->setGeometry(all);
  _loading->raise();
  _message->place();
  _message->raise();
  _peekLayer->raise();
}

bool NotesGraphPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _area && event->type() == QEvent::Resize) _placeLayers();
  // The resize is only observed; the event still goes on to the area.
  return QWidget::eventFilter(watched, event);
}

void NotesGraphPane::keyPressEvent(QKeyEvent* event) {
  // Covers Escape when the key reaches the pane itself. The search field and the page report
  // theirs through their own callbacks, and all three lead to _onEscape.
  if (event->key() == Qt::Key_Escape) {
    _onEscape();
    return;
  }
  QWidget::keyPressEvent(event);
}

void NotesGraphPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _placeLayers();
}
