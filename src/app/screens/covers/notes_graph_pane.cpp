#include "app/screens/covers/notes_graph_pane.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cmath>

#include "app/api/corvel_client.h"
#include "app/data/local_store.h"
#include "app/screens/covers/graph_message_card.h"
#include "app/services/app_prefs.h"
#include "app/services/graph_page_bridge.h"
#include "app/util/js_literal.h"
#include "app/util/json_text.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/icon_tool_button.h"

namespace {

// The cover is drawn on near-black whatever the theme.
const QColor kBackground(0x05, 0x06, 0x0D);
const QColor kLight(232, 234, 246);
const QColor kOn(0x6e, 0xa8, 0xfe);

const QString kOpening = QStringLiteral("window.CorvelGraph && CorvelGraph.");

std::string paneJsonText(const QString& text) { return text.toStdString(); }

QString countText(int n, const QString& one, const QString& many) {
  return n == 1 ? QStringLiteral("1 ") + one : QString::number(n) + QLatin1Char(' ') + many;
}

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
    : QWidget(parent), _store(std::move(store)), _client(client), _workspace(workspace) {
  setObjectName(QStringLiteral("notesGraphPane"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  pal.setColor(QPalette::WindowText, kLight);
  setPalette(pal);
  if (_store && !_store->filePath().isEmpty()) _loader = std::make_unique<NoteGraphLoader>(_store->filePath());

  _kind = noteGraphKindFromName(AppPrefs::graphKind().value());
  _labelNotes = AppPrefs::graphLabelNotes().value();
  _labelTags = AppPrefs::graphLabelTags().value();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _titleBar = new QWidget(this);
  _buildTitleBar(_titleBar);
  column->addWidget(_titleBar);
  _area = new QWidget(this);
  _area->setObjectName(QStringLiteral("graphArea"));
  _area->installEventFilter(this);
  column->addWidget(_area, 1);

  _loading = new QWidget(_area);
  _loading->setObjectName(QStringLiteral("graphLoading"));
  _loading->setAutoFillBackground(true);
  _loading->setPalette(pal);
  _loading->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* spinner = new BusySpinner(22, 2.5, _loading);
  spinner->setColor(kLight);
  auto* spinnerLayout = new QVBoxLayout(_loading);
  spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
  _message = new GraphMessageCard(_area);
  _message->hide();

  _debounce.setSingleShot(true);
  _debounce.setInterval(kSearchDebounceMs);
  connect(&_debounce, &QTimer::timeout, this, [this] { _runSearch(_field->text().trimmed()); });
  _readyTimeout.setSingleShot(true);
  _readyTimeout.setInterval(kReadyTimeoutMs);
  connect(&_readyTimeout, &QTimer::timeout, this, [this] {
    if (_ready || _failed) return;
    _failed = true;
    _failureMessage = QStringLiteral("The graph view did not answer.");
    _redraw();
  });

  if (_workspace) connect(_workspace, &WorkspaceController::changed, this, &NotesGraphPane::_onWorkspace);
  setOptions(std::move(options));
  _onWorkspace();
  _redraw();
}

NotesGraphPane::~NotesGraphPane() {
  if (_workspace) _workspace->focusSearchHandler.clearIfOwner(this);
  _debounce.stop();
  _readyTimeout.stop();
  _ready = false;
  // The view goes before the bridge that owns its page.
  delete _view;
  _view = nullptr;
}

void NotesGraphPane::setOptions(Options options) {
  _options = std::move(options);
  _tagsButton->setVisible(_options.showTagsButton);
}

void NotesGraphPane::_buildTitleBar(QWidget* bar) {
  bar->setObjectName(QStringLiteral("graphTitleBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(8);
  const auto textButton = [bar](const QString& text, const QString& name) {
    auto* b = new QPushButton(text, bar);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("QPushButton { color: #e8eaf6; padding: 2px 8px; border-radius: 6px; }"
                                    "QPushButton:checked { background: rgba(110,168,254,0.25); }"));
    return b;
  };
  _tagsButton = textButton(QStringLiteral("Tags"), QStringLiteral("coverTagsButton"));
  connect(_tagsButton, &QPushButton::clicked, this, [this] {
    if (_options.onOpenTags) _options.onOpenTags();
  });
  row->addWidget(_tagsButton);
  auto* icon = new QLabel(bar);
  icon->setPixmap(iconPixmap(AppIcon::hub, kLight, 18, devicePixelRatioF()));
  row->addWidget(icon);
  auto* title = new QLabel(QStringLiteral("Graph"), bar);
  QFont font = title->font();
  font.setPixelSize(16);
  font.setWeight(QFont::Bold);
  title->setFont(font);
  row->addWidget(title);
  _field = new QLineEdit(bar);
  _field->setObjectName(QStringLiteral("graphSearchField"));
  _field->setPlaceholderText(QStringLiteral("Filter by keyword or meaning"));
  _field->setClearButtonEnabled(true);
  _field->installEventFilter(this);
  connect(_field, &QLineEdit::textEdited, this, &NotesGraphPane::_onSearchChanged);
  connect(_field, &QLineEdit::returnPressed, this, [this] { _cycleHits(1); });
  row->addWidget(_field, 1);
  _status = new QLabel(bar);
  _status->setObjectName(QStringLiteral("graphStatus"));
  row->addWidget(_status);

  _linksChoice = textButton(QStringLiteral("Links"), QStringLiteral("graphChoiceLinks"));
  _linksChoice->setToolTip(QStringLiteral("Notes connected by note links"));
  _tagsChoice = textButton(QStringLiteral("Tags"), QStringLiteral("graphChoiceTags"));
  _tagsChoice->setToolTip(QStringLiteral("Notes gathered around tag hubs"));
  for (QPushButton* b : {_linksChoice, _tagsChoice}) {
    b->setCheckable(true);
    row->addWidget(b);
  }
  connect(_linksChoice, &QPushButton::clicked, this, [this] { _setKind(NoteGraphKind::links); });
  connect(_tagsChoice, &QPushButton::clicked, this, [this] { _setKind(NoteGraphKind::tags); });
  _noteLabels = iconToolButton(bar, AppIcon::notes, kLight, QString(), QStringLiteral("graphNoteLabels"));
  _tagLabels = iconToolButton(bar, AppIcon::labelOutlined, kLight, QString(), QStringLiteral("graphTagLabels"));
  for (QToolButton* b : {_noteLabels, _tagLabels}) {
    b->setCheckable(true);
    row->addWidget(b);
  }
  connect(_noteLabels, &QToolButton::clicked, this, &NotesGraphPane::_toggleLabelNotes);
  connect(_tagLabels, &QToolButton::clicked, this, &NotesGraphPane::_toggleLabelTags);
  auto* fit = textButton(QStringLiteral("Fit all"), QStringLiteral("graphFitAll"));
  connect(fit, &QPushButton::clicked, this, &NotesGraphPane::_fitAll);
  row->addWidget(fit);
  auto* list = textButton(QStringLiteral("Show notes list"), QStringLiteral("coverClose"));
  connect(list, &QPushButton::clicked, this, [this] {
    if (_workspace) _workspace->setGraphView(false);
  });
  row->addWidget(list);
}

void NotesGraphPane::_ensureView() {
  if (_view) return;
  _bridge = new GraphPageBridge(this);
  _registerHandlers();
  _view = new QWebEngineView(_area);
  _view->setObjectName(QStringLiteral("graphWebView"));
  _view->setContextMenuPolicy(Qt::NoContextMenu);
  _view->setPage(_bridge->page());
  _view->lower();
  _bridge->load();
  _readyTimeout.start();
  _placeLayers();
  _view->show();
}

void NotesGraphPane::_registerHandlers() {
  _bridge->setHandler(QStringLiteral("graphReady"), [this](const QJsonArray&) { _onGraphReady(); });
  _bridge->setHandler(QStringLiteral("graphData"), [this](const QJsonArray&) {
    const QString query = _field->text().trimmed();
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
    _cycleHits(n.isDouble() ? int(std::trunc(n.toDouble())) : 1);
  });
}

// ---- Page bridge, app to page ----

void NotesGraphPane::_call(const QString& function, const QString& args) {
  if (!_bridge || !_ready) return;
  _bridge->run(kOpening + function + QLatin1Char('(') + args + QLatin1Char(')'));
}

void NotesGraphPane::_pushData() {
  if (!_ready) return;
  _call(QStringLiteral("setData"), _graphJson.isEmpty() ? jsonDump(_graph.toJson()) : _graphJson);
  _sendCamera();
  _sendSelected();
  _sendLabels();
}

void NotesGraphPane::_sendCamera() {
  if (_workspace && _workspace->hasGraphCamera())
    _call(QStringLiteral("setCamera"), jsonDump(_workspace->graphCameraJson()));
}

void NotesGraphPane::_sendSelected() {
  const std::optional<QString> peeked = peekedId();
  std::optional<QString> selection = peeked;
  if (!selection && _workspace) selection = _workspace->selectedNoteId();
  const std::optional<QString> tag = _workspace ? _workspace->activeTag() : std::nullopt;
  _call(QStringLiteral("setSelected"), (selection ? jsStringLiteral(*selection) : QStringLiteral("null")) +
                                           QStringLiteral(", ") + (tag ? jsStringLiteral(*tag) : QStringLiteral("null")));
}

void NotesGraphPane::_sendLabels() {
  _call(QStringLiteral("setLabels"), jsonDump({{"notes", _labelNotes}, {"tags", _labelTags}}));
}

void NotesGraphPane::_sendHighlight(const GraphHitKinds& hits, const QString& query) {
  nlohmann::ordered_json map = nlohmann::ordered_json::object();
  for (const auto& [id, kind] : hits) map[paneJsonText(id)] = paneJsonText(kind);
  _call(QStringLiteral("setHighlight"), jsonDump({{"hits", map}, {"query", paneJsonText(query)}}));
}

void NotesGraphPane::_focusNode(const QString& id, int ms) {
  _call(QStringLiteral("focusNode"), jsStringLiteral(id) + QStringLiteral(", ") + QString::number(ms));
}

// ---- The page's handlers ----

void NotesGraphPane::_onGraphReady() {
  if (_ready) return;
  _ready = true;
  _readyTimeout.stop();
  _redraw();
  _refresh();
}

void NotesGraphPane::_onGraphError(const QJsonArray& args) {
  _failed = true;
  _failureMessage = args.isEmpty() ? QStringLiteral("Graph failed to start") : firstArgText(args);
  _redraw();
}

void NotesGraphPane::_onNodeClick(const QString& id) {
  if (id.isEmpty()) return;
  if (const std::optional<QString> path = tagPathFromHubId(id)) return _peekTag(*path);
  _peekNote(id);
}

void NotesGraphPane::_onCamera(const QJsonValue& camera) {
  if (!camera.isObject() || !_workspace) return;
  const QJsonObject c = camera.toObject();
  if (!c.value("x").isDouble() || !c.value("y").isDouble() || !c.value("z").isDouble()) return;
  const auto num = [&](const char* key) { return c.value(key).isDouble() ? c.value(key).toDouble() : 0.0; };
  _workspace->rememberGraphCamera({num("x"), num("y"), num("z"), num("lx"), num("ly"), num("lz")});
}

// ---- Loading ----

void NotesGraphPane::_refresh() {
  if (!_workspace) return;
  const bool viewChanged = _lastRevision != -1 && (_workspace->activeTag() != _lastTag ||
                                                   _workspace->activeScope() != _lastScope ||
                                                   _workspace->activeFilter() != _lastFilter);
  _lastRevision = _workspace->dataRevision();
  _lastTag = _workspace->activeTag();
  _lastScope = _workspace->activeScope();
  _lastFilter = _workspace->activeFilter();
  if (viewChanged) _workspace->clearGraphCamera();
  if (!_loader) return;
  const int serial = ++_loadSerial;
  QPointer<NotesGraphPane> self(this);
  _loader->load(_kind, {_lastScope, _lastTag, _lastFilter})
      .then(this, [self, serial](QFuture<NoteGraphLoader::Result> f) {
        if (!self || serial != self->_loadSerial) return;
        NoteGraphLoader::Result result;
        try {
          result = f.result();
        } catch (...) {
          // The graph and counts stay as they were.
          return;
        }
        self->_graph = std::move(result.graph);
        self->_graphJson = std::move(result.json);
        self->_notes = std::move(result.notes);
        self->_visibleIds.clear();
        self->_noteCount = self->_tagCount = 0;
        for (const NoteGraphNode& node : std::as_const(self->_graph.nodes)) {
          if (node.isTag()) {
            ++self->_tagCount;
          } else {
            ++self->_noteCount;
            self->_visibleIds.insert(node.id);
          }
        }
        self->_linkCount = int(self->_graph.links.size());
        self->_dropStalePeek();
        self->_redraw();
        self->_pushData();
      });
}

bool NotesGraphPane::_simLive() const {
  return _workspace && _workspace->activeCover() == CoverKind::graph && _workspace->returnToCover() != CoverKind::graph;
}

void NotesGraphPane::_onWorkspace() {
  if (!_workspace) return;
  const bool active = _workspace->activeCover() == CoverKind::graph;
  if (!active && _workspace->returnToCover() != CoverKind::graph) return;
  _ensureView();
  if (_workspace->dataRevision() != _lastRevision || _workspace->activeTag() != _lastTag ||
      _workspace->activeScope() != _lastScope || _workspace->activeFilter() != _lastFilter)
    _refresh();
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
  QTimer::singleShot(0, this, [self] {
    if (self && self->isVisible()) self->_field->setFocus(Qt::ShortcutFocusReason);
  });
}

void NotesGraphPane::_onEscape() {
  if (_peek) return _clearPeek();
  if (!_field->text().isEmpty()) return _clearSearch();
  if (_field->hasFocus()) {
    _field->clearFocus();
    if (_view) _view->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (_workspace) _workspace->setGraphView(false);
}

// ---- Peeks ----

std::optional<QString> NotesGraphPane::peekedId() const {
  if (!_peek) return std::nullopt;
  return _peek->tag ? tagHubId(_peek->key) : _peek->key;
}

bool NotesGraphPane::_lockHeld() const { return false; }

void NotesGraphPane::_peekNote(const QString& id) {
  if (id.isEmpty()) return;
  if (const std::optional<QString> path = tagPathFromHubId(id)) return _peekTag(*path);
  if (!(_peek && !_peek->tag && _peek->key == id)) {
    if (!_notes.contains(id)) return;
    _armPeek({false, id});
  }
  _focusNode(id, 450);
}

void NotesGraphPane::_peekTag(const QString& path) {
  if (path.isEmpty()) return;
  if (!(_peek && _peek->tag && _peek->key == path)) _armPeek({true, path});
  _focusNode(tagHubId(path), 450);
}

void NotesGraphPane::_armPeek(Peek peek) {
  _peek = std::move(peek);
  _redraw();
  _sendSelected();
}

void NotesGraphPane::_clearPeek() {
  if (!_peek || _lockHeld()) return;
  _peek.reset();
  _redraw();
  _sendSelected();
}

void NotesGraphPane::_dropStalePeek() {
  if (!_peek) return;
  bool stale = false;
  if (!_peek->tag) {
    stale = !_notes.contains(_peek->key);
  } else {
    stale = std::none_of(_graph.nodes.begin(), _graph.nodes.end(),
                         [&](const NoteGraphNode& n) { return n.isTag() && n.tag == _peek->key; });
  }
  if (stale) _peek.reset();
}

void NotesGraphPane::_openNote(const QString& id) {
  if (_lockHeld() || !_workspace) return;
  _workspace->selectNote(id);
}

void NotesGraphPane::_onHub(const QString& path) {
  if (path.isEmpty() || _lockHeld() || !_workspace) return;
  if (_workspace->activeTag() == path) _workspace->selectTag(std::nullopt);
  else _workspace->selectTag(path);
}

// ---- Search ----

void NotesGraphPane::_onSearchChanged(const QString& text) {
  _debounce.stop();
  if (!text.trimmed().isEmpty()) _debounce.start();
  else _runSearch(QString());
}

void NotesGraphPane::_runSearch(const QString& query) {
  ++_searchSerial;
  if (query.isEmpty()) {
    _hits.clear();
    _orderedIds.clear();
    _index = 0;
    _hiddenCount = 0;
    _offline = false;
    _redraw();
    _sendHighlight({}, QString());
    return;
  }
  if (!_store) return;
  GraphHitKinds hits;
  QStringList ordered;
  int hidden = 0;
  try {
    for (const Note& note : _store->searchNotes(query)) {
      if (!_visibleIds.contains(note.id)) {
        ++hidden;
        continue;
      }
      hits.append({note.id, QStringLiteral("keyword")});
      ordered.append(note.id);
    }
  } catch (...) {
    return;
  }
  std::sort(ordered.begin(), ordered.end());
  _hits = hits;
  _orderedIds = ordered;
  _index = 0;
  _hiddenCount = hidden;
  _offline = false;
  _redraw();
  _sendHighlight(_kind == NoteGraphKind::tags ? expandTagGraphHits(_graph, _hits, query) : _hits, query);
  if (!_orderedIds.isEmpty()) _focusNode(_orderedIds.first(), 700);
}

void NotesGraphPane::_cycleHits(int step) {
  if (_orderedIds.isEmpty()) return;
  const int n = int(_orderedIds.size());
  _index = ((_index + step) % n + n) % n;
  _redraw();
  _focusNode(_orderedIds.at(_index), 550);
}

void NotesGraphPane::_clearSearch() {
  _debounce.stop();
  _field->clear();
  _runSearch(QString());
}

// ---- Choices ----

void NotesGraphPane::_setKind(NoteGraphKind kind) {
  if (kind == _kind) return _redraw();
  _kind = kind;
  _peek.reset();
  _redraw();
  AppPrefs::setGraphKind(noteGraphKindName(kind));
  if (_workspace) _workspace->clearGraphCamera();
  _refresh();
}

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
  if (_workspace) _workspace->clearGraphCamera();
  _call(QStringLiteral("zoomToFit"), QString());
}

// ---- Drawing ----

QString NotesGraphPane::statusText() const {
  if (!_field->text().trimmed().isEmpty()) return countText(int(_hits.size()), QStringLiteral("hit"), QStringLiteral("hits"));
  if (_kind == NoteGraphKind::tags)
    return countText(_noteCount, QStringLiteral("note"), QStringLiteral("notes")) + QStringLiteral(" · ") +
           QString::number(_tagCount) + QStringLiteral(" tags");
  if (_noteCount == 1) return QStringLiteral("1 note");
  return QString::number(_noteCount) + QStringLiteral(" notes · ") + QString::number(_linkCount) +
         QStringLiteral(" links");
}

void NotesGraphPane::_redraw() {
  _status->setText(statusText());
  _linksChoice->setChecked(_kind == NoteGraphKind::links);
  _tagsChoice->setChecked(_kind == NoteGraphKind::tags);
  _noteLabels->setChecked(_labelNotes);
  _noteLabels->setToolTip(_labelNotes ? QStringLiteral("Hide note titles") : QStringLiteral("Show note titles"));
  _noteLabels->setIcon(makeIcon(AppIcon::notes, _labelNotes ? kOn : kLight, 18));
  _tagLabels->setChecked(_labelTags);
  _tagLabels->setToolTip(_labelTags ? QStringLiteral("Hide tag labels") : QStringLiteral("Show tag labels"));
  _tagLabels->setIcon(makeIcon(AppIcon::labelOutlined, _labelTags ? kOn : kLight, 18));

  _loading->setVisible(!_ready && !_failed);
  if (_failed) {
    _message->setContent(AppIcon::blurOff, QStringLiteral("Graph could not start"),
                         _failureMessage.isEmpty() ? QStringLiteral("This device could not open the graph view.")
                                                   : _failureMessage);
    _message->show();
  } else if (_ready && _noteCount == 0) {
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

void NotesGraphPane::_placeLayers() {
  const QRect all = _area->rect();
  if (_view) _view->setGeometry(all);
  _loading->setGeometry(all);
  _loading->raise();
  _message->place();
  _message->raise();
}

bool NotesGraphPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _area && event->type() == QEvent::Resize) _placeLayers();
  if (watched == _field && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    _onEscape();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void NotesGraphPane::keyPressEvent(QKeyEvent* event) {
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
