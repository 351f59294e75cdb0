#include "app/screens/editor/editor_pane.h"

#include <QApplication>
#include <QCborMap>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QDateTime>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <chrono>

#include "app/api/api_exception.h"
#include "app/api/corvel_client.h"
#include "app/api/sync_engine.h"
#include "app/api/unauthorized.h"
#include "app/data/local_store.h"
#include "app/models/note_link.h"
#include "app/screens/editor/backlinks_screen.h"
#include "app/screens/editor/editor_drawing.h"
#include "app/screens/editor/editor_key_hold.h"
#include "app/screens/editor/editor_layout.h"
#include "app/screens/editor/editor_media.h"
#include "app/screens/editor/editor_toolbar.h"
#include "app/screens/editor/find_bar.h"
#include "app/screens/editor/note_actions_menu.h"
#include "app/screens/editor/note_link_picker.h"
#include "app/screens/editor/note_versions_screen.h"
#include "app/screens/editor/plain_note_view.h"
#include "app/screens/editor/read_aloud_bar.h"
#include "app/screens/editor/share_export_menu.h"
#include "app/screens/editor/switch_veil.h"
#include "app/screens/editor/task_menu.h"
#include "app/screens/editor/task_strip.h"
#include "app/screens/shared/web_engine_headless_view.h"
#include "app/services/action_screen.h"
#include "app/services/attachment_cache.h"
#include "app/services/file_ingest.h"
#include "app/services/ingest_file.h"
#include "app/services/media_links.h"
#include "app/services/note_sharing.h"
#include "app/services/read_aloud.h"
#include "app/state/app_appearance.h"
#include "app/state/note_commands.h"
#include "app/state/share_commands.h"
#include "app/state/workspace_controller.h"
#include "app/util/shown_text.h"
#include "app/widgets/actions_popup.h"
#include "app/widgets/after_paint.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/file_drop_veil.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/root_navigator.h"
#include "app/widgets/tag_editor_dialog.h"
#include "app/widgets/tag_pill_fab.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/widgets_layout.h"
#include "platform/method_channel.h"
#include "platform/pickers.h"
#include "platform/stand_ins.h"

namespace {

QString colorCss(const QColor& c) { return c.name(QColor::HexArgb); }

// The plain-text view's line: why the note is not in the rich editor.
QString plainWhy(const QString& markdown) {
  const double megabytes = double(markdown.toUtf8().size()) / (1024 * 1024);
  const QString size = megabytes >= 1 ? QStringLiteral("%1 MB").arg(megabytes, 0, 'f', 1)
                                      : QStringLiteral("%1 KB").arg(qRound(megabytes * 1024));
  const qsizetype breaks = markdown.count(QLatin1Char('\n'));
  const QString lines = QLocale(QLocale::English).toString(breaks + (markdown.endsWith(QLatin1Char('\n')) ? 0 : 1));
  return QStringLiteral("Shown as plain text: at %1 and %2 lines this note is too large for the rich editor to stay "
                        "responsive. Its Markdown is kept exactly as written.")
      .arg(size, lines);
}

// Reports of the file imports started from the pane, in its message bar.
class PaneMessages : public ActionScreen {
 public:
  explicit PaneMessages(EditorPane* pane) : ActionScreen(pane), _pane(pane) {}
  bool isShown() const override { return _pane && _pane->isVisible(); }
  void showNotice(const QString& text) override {
    if (_pane) _pane->snack(text);
  }
  void hideNotice() override {}

 private:
  QPointer<EditorPane> _pane;
};

}  // namespace

EditorPane::EditorPane(CorvelClient* client, std::shared_ptr<LocalStore> store, SyncEngine* engine,
                       WorkspaceController* workspace, bool compact, Callbacks callbacks, Messenger* messenger,
                       EditorCore::Hooks hooks, QWidget* parent)
    : QWidget(parent), _workspace(workspace), _compact(compact), _callbacks(std::move(callbacks)) {
  setAcceptDrops(true);
  setAutoFillBackground(true);
  const ThemeColors& theme = ThemeColors::current();
  QPalette pal = palette();
  pal.setColor(QPalette::Window, theme.surface);
  setPalette(pal);

  if (!hooks.focusEditorNative && messenger) {
    // The runner gives the web view the window's keyboard focus; a failure changes nothing.
    QPointer<Messenger> channelMessenger(messenger);
    hooks.focusEditorNative = [channelMessenger, self = QPointer<EditorPane>(this)] {
      // A dialog over the window keeps the keyboard until it closes.
      if (!self || ModalLayer::topmost(self->window())) return;
      self->_resyncPageFocus();
      // The runner takes the call a turn later: it drops it if a click came meanwhile.
      const qint64 askedAt = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
      if (channelMessenger)
        MethodChannel(channelMessenger, QStringLiteral("corvel/window"))
            .invokeMethod(QStringLiteral("focusEditor"), QCborMap{{QStringLiteral("askedAt"), askedAt}});
    };
  }
  if (!hooks.mayTakeKeyboard) {
    hooks.mayTakeKeyboard = [self = QPointer<EditorPane>(this)](bool clickedSince) {
      if (!self || ModalLayer::topmost(self->window())) return false;
      // A click since the editor asked put the keyboard where the user wants it.
      QWidget* focused = QApplication::focusWidget();
      return !clickedSince || !focused || self->_isWebWidget(focused);
    };
  }
  if (!hooks.keyboardRefused) {
    hooks.keyboardRefused = [self = QPointer<EditorPane>(this)] {
      if (!self || !self->_workspace) return;
      // Under a dialog the page keeps its caret for the keys typed once it closes;
      // elsewhere the page lets go, so that the editor-focused flag tells the truth.
      if (ModalLayer::topmost(self->window())) self->_workspace->setEditorFocused(false);
      else self->_workspace->requestEditorBlur();
    };
  }
  if (!hooks.openExternalUrl) hooks.openExternalUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  if (!hooks.keysSentToPage) {
    hooks.keysSentToPage = [self = QPointer<EditorPane>(this)]() -> qint64 {
      return self && self->_keyHold ? self->_keyHold->sentToPage() : 0;
    };
  }
  _client = client;
  _store = store;
  _engine = engine;
  _messages = new PaneMessages(this);
  QPointer<SyncEngine> syncEngine(engine);
  if (!hooks.kickAfterLocalWrite && engine) {
    hooks.kickAfterLocalWrite = [syncEngine] {
      if (syncEngine) syncEngine->kickAfterLocalWrite();
    };
  }
  const std::function<void()> kick = hooks.kickAfterLocalWrite;
  if (!hooks.showPlain) {
    hooks.showPlain = [this](const std::optional<QString>& markdown) { _showPlain(markdown); };
    hooks.focusPlain = [this] {
      if (_plain) _plain->editor()->setFocus(Qt::OtherFocusReason);
    };
    hooks.plainText = [this] { return _plain ? _plain->text() : QString(); };
  }
  _core = new EditorCore(store, workspace, client, &AppAppearance::instance(), std::move(hooks), this);
  _commands = new NoteCommands(_core, std::move(store), client, workspace, kick, [this] { return isVisible(); }, this);
  _actionsMenu = new NoteActionsMenu(this, _core, _commands, client);
  _share = new ShareCommands(_core, _commands, client, workspace, kick, [this] { return isVisible(); },
                             WebEngineHeadlessView::factory(), this);
  _shareMenu = new ShareExportMenu(this, _core, _commands, _share, client, _messages);
  connect(_share, &ShareCommands::message, this, &EditorPane::snack);
  // A link just made or copied may be the note's first edit link: the live session starts from it.
  connect(_share, &ShareCommands::collabJoinAsked, _core, &EditorCore::maybeJoinCollab);
  connect(_commands, &NoteCommands::message, this, &EditorPane::snack);
  connect(_commands, &NoteCommands::deletingChanged, this, &EditorPane::_rebuild);
  _media = new EditorMedia(_core, client, [this] { return isVisible(); }, this);
  connect(_media, &EditorMedia::message, this, &EditorPane::snack);
  connect(_media, &EditorMedia::pendingUploadsChanged, this, &EditorPane::_rebuild);
  _answerPageRequests();
  // The page's attachments come from the attachment cache of the current server.
  if (!_core->bridge()->mediaScheme()->lookup()) AttachmentCache::instance().serve(_core->bridge()->mediaScheme());
  if (engine) connect(engine, &SyncEngine::synced, _core, [this] { _core->handleSynced(); });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Compact top bar: back, title, note actions.
  _topBar = new QWidget(this);
  _topBar->setFixedHeight(EditorLayout::kBarHeight);
  _topBar->setObjectName(QStringLiteral("editorTopBar"));
  _topBar->setStyleSheet(QStringLiteral("#editorTopBar { border-bottom: 1px solid %1; }")
                             .arg(colorCss(QColor(theme.outline.red(), theme.outline.green(), theme.outline.blue(), 153))));
  auto* top = new QHBoxLayout(_topBar);
  top->setContentsMargins(4, 0, 4, 0);
  // The shell changes the callbacks with its layout: every button is made once and
  // shows only while its callback is given.
  _backButton = new QToolButton(_topBar);
  _backButton->setText(QStringLiteral("← Notes"));
  _backButton->setAutoRaise(true);
  connect(_backButton, &QToolButton::clicked, this, [this] {
    if (_callbacks.onBack) _callbacks.onBack();
  });
  top->addWidget(_backButton);
  _backSpacer = new QWidget(_topBar);
  _backSpacer->setFixedWidth(8);
  top->addWidget(_backSpacer);
  _topTitle = plainLabel(_topBar);
  _topTitle->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700; letter-spacing: -0.2px;"));
  top->addWidget(_topTitle, 1);
  _addActionsButton(top, _topBar);
  column->addWidget(_topBar);

  _area = new QWidget(this);
  column->addWidget(_area, 1);

  _placeholder = plainLabel(QStringLiteral("Select a note, or ＋ to write one"), _area);
  _placeholder->setAlignment(Qt::AlignCenter);
  _placeholder->setWordWrap(true);
  _placeholder->setAutoFillBackground(true);
  _placeholder->setPalette(pal);
  _placeholder->setContentsMargins(24, 24, 24, 24);
  _placeholder->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(colorCss(theme.muted())));

  _spinner = new BusySpinner(22, 2, _area);
  _plain = new PlainNoteView(_area);
  _plain->setAutoFillBackground(true);
  _plain->setPalette(pal);
  _plain->hide();
  connect(_plain, &PlainNoteView::edited, _core, &EditorCore::plainEdited);
  _veil = new SwitchVeil(_area);

  // Sticky title bar: shown while the page's own title is scrolled away.
  _stickyBar = new QWidget(_area);
  _stickyBar->setObjectName(QStringLiteral("editorStickyBar"));
  _stickyBar->setAutoFillBackground(true);
  _stickyBar->setPalette(pal);
  _stickyBar->setStyleSheet(QStringLiteral("#editorStickyBar { border-bottom: 1px solid %1; }").arg(colorCss(theme.outline)));
  // A change of appearance repaints the pane's own surfaces too (the page restyles itself).
  connect(&AppAppearance::instance(), &ObservableBase::changed, this, [this] {
    const ThemeColors& now = ThemeColors::current();
    QPalette surface = palette();
    surface.setColor(QPalette::Window, now.surface);
    setPalette(surface);
    // Style sheets before palettes: a style sheet set again brings back the first palette.
    _placeholder->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(colorCss(now.muted())));
    _placeholder->setPalette(surface);
    _stickyBar->setStyleSheet(QStringLiteral("#editorStickyBar { border-bottom: 1px solid %1; }").arg(colorCss(now.outline)));
    _stickyBar->setPalette(surface);
  });
  auto* sticky = new QHBoxLayout(_stickyBar);
  sticky->setContentsMargins(10, 0, 6, 0);
  _addLayoutButtons(sticky, _stickyBar);
  _stickyTitle = plainLabel(_stickyBar);
  _stickyTitle->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 700; letter-spacing: -0.2px;"));
  sticky->addWidget(_stickyTitle, 1);
  _addActionsButton(sticky, _stickyBar);
  _stickyOpacity = new QGraphicsOpacityEffect(_stickyBar);
  _stickyOpacity->setOpacity(0);
  _stickyBar->setGraphicsEffect(_stickyOpacity);

  // Floating chrome buttons at the top right while the page's title is in view.
  _chrome = new QWidget(_area);
  auto* chrome = new QHBoxLayout(_chrome);
  chrome->setContentsMargins(0, 0, 0, 0);
  chrome->setSpacing(6);
  _addLayoutButtons(chrome, _chrome);
  _addActionsButton(chrome, _chrome);

  _readAloudBar = new ReadAloudBar(ReadAloud::instance(), _area);
  connect(_readAloudBar, &ReadAloudBar::layoutChanged, this, &EditorPane::_layoutLayers);
  _tagPill = new TagPillFab(0, [this] { _core->openTags(); }, _area);
  _taskStrip = new TaskStrip(_area);
  connect(_taskStrip, &QAbstractButton::clicked, this, [this] { showTaskMenu(_taskStrip); });

  _toolbar = new EditorToolbar([this](const QString& name) { _core->cmd(name); },
                               [this] { openAttachMenu(_toolbar->button(QStringLiteral("Attach"))); },
                               [this] { _core->refocusEditor(); }, _area);
  connect(_core, &EditorCore::activeMarksChanged, this, [this] { _toolbar->setActiveMarks(_core->activeMarks()); });
  connect(_core, &EditorCore::findRequested, this, [this] {
    // After the frame that shows the bar.
    QTimer::singleShot(0, this, [this] {
      if (_findBar) _findBar->focusQuery();
    });
  });
  connect(QGuiApplication::inputMethod(), &QInputMethod::visibleChanged, this, &EditorPane::_syncKeyboardToggle);

  // The pane's bars of text over the note, hidden until they have something to say.
  auto bar = [this](const QString& name, const QColor& background, const QColor& text) {
    auto* label = plainLabel(_area);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("#%1 { background: %2; color: %3; border-radius: 6px; padding: 10px 14px; }")
                             .arg(name, colorCss(background), colorCss(text)));
    label->hide();
    return label;
  };
  _messageBar = bar(QStringLiteral("editorMessageBar"), theme.onSurface, theme.surface);
  _messageTimer = new QTimer(this);
  _messageTimer->setSingleShot(true);
  _messageTimer->setInterval(4000);
  connect(_messageTimer, &QTimer::timeout, _messageBar, &QWidget::hide);
  connect(_core, &EditorCore::message, this, &EditorPane::snack);
  // A save the store refused is told for as long as it waits: it is no passing message.
  _saveTroubleBar = bar(QStringLiteral("editorSaveTroubleBar"), theme.error, theme.onError);

  _edgeStrip = new QWidget(_area);
  _edgeStrip->setAttribute(Qt::WA_NoSystemBackground);
  _edgeStrip->installEventFilter(this);

  connect(_core, &EditorCore::stateChanged, this, &EditorPane::_rebuild);
  connect(_core, &EditorCore::dropAppFocusRequested, this, [this] {
    if (ModalLayer::topmost(window())) return;
    QWidget* focused = QApplication::focusWidget();
    if (focused && !_isWebWidget(focused)) focused->clearFocus();
  });
  connect(qApp, &QApplication::focusChanged, this, &EditorPane::_onAppFocusChanged);
  _keyHold = new EditorKeyHold(
      this, [this]() -> QWidget* { return _view ? _view->focusProxy() : nullptr; },
      [this] {
        if (!_workspace) return;
        if (RootNavigator* navigator = RootNavigator::of(this)) navigator->popToFirst();
        _workspace->composeNew();
      },
      [this](int step) {
        // True when another note is now the selected one: its keys are held until it shows.
        if (!_workspace) return false;
        const std::optional<QString> before = _workspace->selectedNoteId();
        _workspace->selectAdjacent(step);
        return _workspace->selectedNoteId() != before;
      },
      this);
  connect(_core, &EditorCore::selectionShown, _keyHold, &EditorKeyHold::release);
  if (_workspace) {
    _composeSerial = _workspace->composeSerial();
    // A new note asked for: the keys typed from now on are its own (EditorKeyHold).
    connect(_workspace, &WorkspaceController::changed, this, [this] {
      if (_workspace->composeSerial() == _composeSerial) return;
      _composeSerial = _workspace->composeSerial();
      if (_workspace->composingNew()) _keyHold->begin();
    });
    connect(_workspace, &WorkspaceController::changed, this, &EditorPane::_rebuild);
  }

  _rebuild();
  // Starting the web engine holds the GUI thread for a while: it waits for the window's
  // first frame. A note opened meanwhile waits in the bridge until the page is ready.
  AfterPaint::runAfterFrame(this, [self = QPointer<EditorPane>(this)] {
    if (self) self->_startPage();
  });
}

void EditorPane::_startPage() {
  if (_view) return;
  _view = new QWebEngineView(_area);
  _view->lower();
  _view->setPage(_core->bridge()->page());
  _core->bridge()->page()->setBackgroundColor(ThemeColors::current().surface);
  // A page that stopped answering is replaced by a new one: the view shows that instead.
  connect(_core->bridge(), &EditorPageBridge::pageRenewed, _view, [this] {
    _view->setPage(_core->bridge()->page());
    _core->bridge()->page()->setBackgroundColor(ThemeColors::current().surface);
  });
  _view->show();
  _core->start();
  _rebuild();
}

EditorPane::~EditorPane() {
  // Whatever was typed since the last save must not go with the pane.
  _core->flushPendingEdit();
  _core->setShown(false);
  // The view goes before the page it shows, which the core owns.
  delete _view;
  _view = nullptr;
}

void EditorPane::_answerPageRequests() {
  connect(_core, &EditorCore::tagEditorRequested, this, [this](const QStringList& tags, const QStringList& recent) {
    QPointer<EditorCore> core(_core);
    showTagEditor(
        this, [core](const QString& tag) { if (core) core->addTag(tag); },
        [core](const QString& tag) { if (core) core->removeTag(tag); }, tags, recent,
        [core] { if (core) core->refocusEditor(); });
  });
  connect(_core, &EditorCore::attachmentOpenRequested, this, [this](const QString& path, const QString& name) {
    const QString baseUrl = _client ? _client->baseUrl() : QString();
    const QString token = _client ? _client->token() : QString();
    const QRect origin(mapToGlobal(rect().center()), QSize(1, 1));
    QPointer<EditorPane> self(this);
    openOrShareAttachment(path, baseUrl, name, origin, token).then(this, [self](QFuture<std::optional<QString>> f) {
      if (!self) return;
      try {
        if (const std::optional<QString> error = f.result()) self->snack(*error);
      } catch (const std::exception&) {
      }
    });
  });
  connect(_core, &EditorCore::filesOffered, _media, &EditorMedia::ingestFromEditorFiles);
  connect(_core, &EditorCore::attachRequested, this, [this] { openAttachMenu(); });
  connect(_core, &EditorCore::drawingRequested, this,
          [this](const QString& kind, const QString& svgB64) { EditorDrawing::open(_core, this, kind, svgB64); });
  connect(_core, &EditorCore::pngShareRequested, this, [this](const QByteArray& png, const QString& name) {
    ShareSheet* sheet = StandIns::shareSheet();
    if (!sheet) return snack(QStringLiteral("Sharing is not available."));
    auto* sharing = new NoteSharing(*sheet, {}, this);
    const QRect origin(mapToGlobal(rect().center()), QSize(1, 1));
    QPointer<EditorPane> self(this);
    sharing->sharePngBytes(png, name, origin, [self, sharing](std::optional<QString> error) {
      sharing->deleteLater();
      if (self && error) self->snack(*error);
    });
  });
}

void EditorPane::_addActionsButton(QHBoxLayout* row, QWidget* parent) {
  QToolButton* actions = _chromeButton(QStringLiteral("Note actions"), QStringLiteral("⋯"), {}, parent);
  connect(actions, &QToolButton::clicked, this, [this, actions] { showNoteActions(actions); });
  row->addWidget(actions);
  auto* spinner = new BusySpinner(18, 2, parent);
  spinner->setObjectName(QStringLiteral("uploadSpinner"));
  spinner->setToolTip(QStringLiteral("Uploading…"));
  spinner->hide();
  row->addWidget(spinner);
  _uploadSpinners.append(spinner);
}

bool EditorPane::uploadSpinnerShown() const {
  for (const BusySpinner* spinner : _uploadSpinners)
    if (!spinner->isHidden() && spinner->parentWidget()->isVisibleTo(this)) return true;
  return false;
}

void EditorPane::openAttachMenu(QWidget* anchor) {
  if (_core->plainView()) {
    _media->canAttach();
    return _core->refocusEditor();
  }
  // A click on the bar leaves the page without its focus: typing goes on in the document.
  // Drawings live in the note itself: they need no upload.
  QList<PopupAction<QString>> rows;
  const bool canUpload = _client && _client->isConfigured();
  if (canUpload) {
    Pickers* pickers = StandIns::pickers();
    rows.append({QStringLiteral("image"), QStringLiteral("Photo Library"), AppIcon::photoLibrary});
    // Only a camera that is there is offered.
    if (pickers && pickers->hasCamera()) rows.append({QStringLiteral("camera"), QStringLiteral("Camera"), AppIcon::camera});
    rows.append({QStringLiteral("file"), QStringLiteral("Choose File"), AppIcon::folderOpen});
  }
  if (_core->noteId()) {
    rows.append({QStringLiteral("draw:excalidraw"), QStringLiteral("Sketch"), AppIcon::editDocument});
    rows.append({QStringLiteral("draw:pixel"), QStringLiteral("Pixel Drawing"), AppIcon::mosaic});
  }
  // Without a server only drawings are offered; with no note open either, the page says why.
  if (rows.isEmpty()) {
    _media->canAttach();
    return _core->refocusEditor();
  }
  PopupOptions options;
  options.title = QStringLiteral("Attach");
  if (anchor && window()) options.anchorRect = QRectF(QRect(anchor->mapTo(window(), QPoint(0, 0)), anchor->size()));
  QPointer<EditorPane> self(this);
  showActionsPopup<QString>(this, rows, options, [self](std::optional<QString> kind) {
    if (!self) return;
    if (kind && kind->startsWith(QLatin1String("draw:"))) {
      // The page opens the drawing; the focus comes back when it closes.
      self->_core->bridge()->callPage(QStringLiteral("newDrawing"), {kind->mid(5)});
      return;
    }
    if (kind) self->_media->pickAndUpload(*kind, StandIns::pickers());
    self->_core->refocusEditor();
  });
}

void EditorPane::_syncFindBar() {
  const bool wanted = _selected() && _core->findOpen();
  if (wanted == (_findBar != nullptr)) return;
  if (!wanted) {
    // The bar may be closing itself from one of its own handlers.
    _findBar->hide();
    _findBar->deleteLater();
    _findBar = nullptr;
    return;
  }
  // Each opening starts empty, with the replace row closed.
  QPointer<EditorCore> core(_core);
  auto answerTo = [core](const QString& function, const QJsonArray& args, FindBar::Answer done) {
    if (core) core->searchEval(function, args, std::move(done));
  };
  FindBar::Callbacks callbacks;
  callbacks.onQuery = [answerTo](const QString& query, FindBar::Answer done) {
    answerTo(QStringLiteral("search"), {query, false}, std::move(done));
  };
  callbacks.onNext = [answerTo](FindBar::Answer done) { answerTo(QStringLiteral("searchNext"), {}, std::move(done)); };
  callbacks.onPrev = [answerTo](FindBar::Answer done) { answerTo(QStringLiteral("searchPrev"), {}, std::move(done)); };
  callbacks.onReplace = [answerTo](const QString& text, FindBar::Answer done) {
    answerTo(QStringLiteral("searchReplace"), {text}, std::move(done));
  };
  callbacks.onReplaceAll = [answerTo](const QString& text, FindBar::Answer done) {
    answerTo(QStringLiteral("searchReplaceAll"), {text}, std::move(done));
  };
  callbacks.onClose = [core] {
    if (core) core->closeFind();
  };
  _findBar = new FindBar(std::move(callbacks), _area);
  _findBar->show();
  QTimer::singleShot(0, _findBar, [bar = _findBar] { bar->focusQuery(); });
}

// The keyboard button only where the system shows an on-screen keyboard.
void EditorPane::_syncKeyboardToggle() {
  static const bool onScreenKeyboard = qEnvironmentVariable("QT_IM_MODULE").contains(QLatin1String("virtualkeyboard"));
  QInputMethod* input = QGuiApplication::inputMethod();
  if (!_compact || !onScreenKeyboard) return _toolbar->setKeyboardToggle({}, false);
  const bool visible = input->isVisible();
  _toolbar->setKeyboardToggle(
      [this, input] {
        if (input->isVisible()) {
          _core->blurEditor();
          if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
        } else {
          _core->refocusEditor();
        }
      },
      visible);
}

void EditorPane::closeEvent(QCloseEvent* event) {
  _core->flushPendingEdit();
  QWidget::closeEvent(event);
}

QToolButton* EditorPane::_chromeButton(const QString& tooltip, const QString& glyph, std::function<void()> onPress,
                                      QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(glyph);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setAutoRaise(true);
  button->setFixedSize(34, 34);
  button->setCursor(Qt::PointingHandCursor);
  connect(button, &QToolButton::clicked, this, [onPress = std::move(onPress)] {
    if (onPress) onPress();
  });
  return button;
}

// "Show tags column", "Show notes list" and "Focus on note", each only with its callback.
void EditorPane::_addLayoutButtons(QHBoxLayout* row, QWidget* parent) {
  const struct {
    const char* tooltip;
    const char* glyph;
    std::function<void()> Callbacks::*callback;
  } buttons[] = {{"Show tags column", "☰", &Callbacks::onShowTags},
                 {"Show notes list", "▤", &Callbacks::onShowNotes},
                 {"Focus on note", "⤢", &Callbacks::onFocusNote}};
  for (const auto& b : buttons) {
    QToolButton* button = _chromeButton(QString::fromUtf8(b.tooltip), QString::fromUtf8(b.glyph),
                                        [this, callback = b.callback] {
                                          if (_callbacks.*callback) (_callbacks.*callback)();
                                        },
                                        parent);
    row->addWidget(button);
    _layoutButtons.append({button, b.callback});
  }
}

void EditorPane::setShellLayout(bool compact, Callbacks callbacks) {
  _compact = compact;
  _callbacks = std::move(callbacks);
  _rebuild();
}

bool EditorPane::_selected() const {
  return _workspace && (_workspace->selectedNoteId().has_value() || _workspace->composingNew());
}

void EditorPane::_showPlain(const std::optional<QString>& markdown) {
  QWidget* focused = QApplication::focusWidget();
  if (!markdown) {
    const bool hadKeyboard = focused && _plain->isAncestorOf(focused);
    _plain->hide();
    _plain->load(QString(), QString());
    _rebuild();
    // The keys typed next go to the page, which now shows the note.
    if (hadKeyboard) _core->refocusEditor();
    return;
  }
  _plain->load(*markdown, plainWhy(*markdown));
  _plain->show();
  _rebuild();
  // The page under the view holds no note: keys it would take go to the view instead.
  if (_isWebWidget(focused)) _plain->editor()->setFocus(Qt::OtherFocusReason);
}

bool EditorPane::_isWebWidget(const QWidget* widget) const {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (w == _view) return true;
  return false;
}

void EditorPane::_resyncPageFocus() {
  // The web view can hold the keyboard while its page never learnt that it came back (a
  // quick out and in through a closing menu): the page's last report says it has none.
  // Going out and in once more tells the page again.
  QWidget* proxy = _view ? _view->focusProxy() : nullptr;
  if (!proxy || !proxy->hasFocus() || !_workspace || _workspace->editorFocused()) return;
  proxy->clearFocus();
  proxy->setFocus(Qt::OtherFocusReason);
}

void EditorPane::_onAppFocusChanged(QWidget*, QWidget* now) {
  if (!now || _isWebWidget(now) || !_workspace || !_workspace->editorFocused()) return;
  // A menu or sheet over the window borrows the keyboard: the page keeps its caret where
  // it was, so that the keys typed as soon as the layer closes land in the note.
  for (QWidget* w = now; w; w = w->parentWidget())
    if (qobject_cast<ModalLayer*>(w)) return _workspace->setEditorFocused(false);
  _workspace->requestEditorBlur();
}

void EditorPane::_rebuild() {
  const bool trouble = _core->saveFailing();
  if (trouble) {
    _saveTroubleBar->setText(_core->unsavedKeptInFile()
                                 ? QStringLiteral("Could not save your note. Corvel keeps a copy and keeps trying.")
                                 : QStringLiteral("Could not save your note, nor keep a copy of it. Corvel keeps trying: "
                                                  "keep Corvel open, and check the disk has space."));
  }
  if (trouble != _saveTroubleBar->isVisible()) {
    _saveTroubleBar->setVisible(trouble);
    _layoutLayers();
  }
  const bool selected = _selected();
  const bool ready = _core->editorReady();
  const bool saved = _core->noteId().has_value();
  const bool cover = _workspace && _workspace->activeCover().has_value();
  if (_view) _view->setAttribute(Qt::WA_TransparentForMouseEvents, cover);
  _placeholder->setVisible(!selected);
  _spinner->setVisible(selected && !ready);
  if (selected && ready) _veil->restart(QStringLiteral("veil:") + _core->veilKey().value_or(QStringLiteral("none")));
  const QString title = withoutBidiControls(EditorCore::titleText(_core->markdown()));
  _topBar->setVisible(_compact && selected);
  _topTitle->setText(title);
  _stickyTitle->setText(title);
  _stickyBar->setVisible(selected && !_compact);
  const bool wantSticky = _core->titleHidden();
  if (wantSticky != _stickyShown) {
    _stickyShown = wantSticky;
    auto* fade = new QPropertyAnimation(_stickyOpacity, "opacity", _stickyBar);
    fade->setDuration(160);
    fade->setEndValue(wantSticky ? 1.0 : 0.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  }
  _stickyBar->setAttribute(Qt::WA_TransparentForMouseEvents, !wantSticky);
  _chrome->setVisible(selected && !_compact && !_core->titleHidden());
  // The note actions need a saved note; while uploads run a spinner stands in for them.
  const bool uploading = _media->pendingUploads() > 0;
  for (QToolButton* b : findChildren<QToolButton*>())
    if (b->toolTip() == QLatin1String("Note actions")) {
      b->setVisible(saved && !uploading);
      // Busy with a delete or a publish toggle: the button waits.
      b->setEnabled(!_commands->deleting());
      b->setCursor(_commands->deleting() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }
  for (BusySpinner* spinner : std::as_const(_uploadSpinners)) spinner->setVisible(uploading);
  _tagPill->setVisible(selected && !_core->findOpen());
  _edgeStrip->setVisible(_compact && selected && _callbacks.onBack && _callbacks.onShowNotes);
  _backButton->setVisible(bool(_callbacks.onBack));
  _backSpacer->setVisible(!_callbacks.onBack);
  for (const auto& [button, callback] : std::as_const(_layoutButtons)) button->setVisible(bool(_callbacks.*callback));
  _tagPill->setCount(int(_core->tags().size()));
  _readAloudBar->setNoteId(_core->noteId());
  if (_core->status()) _taskStrip->setTask(*_core->status(), _core->dueAtIso());
  _taskStrip->setVisible(selected && saved && _core->status() && !_core->findOpen());
  // The toolbar's commands are the page's.
  _toolbar->setVisible(selected && !_core->findOpen() && !_core->plainView());
  _syncFindBar();
  _syncKeyboardToggle();
  _layoutLayers();
}

void EditorPane::_layoutLayers() {
  const QRect area = _area->rect();
  if (_view) _view->setGeometry(area);
  _placeholder->setGeometry(area);
  _plain->setGeometry(area);
  // The view's line starts below the floating chrome buttons.
  _plain->setTopInset(_chrome->isHidden() ? 0 : 12 + _chrome->height());
  _veil->setGeometry(area);
  _spinner->move(area.center() - QPoint(_spinner->width() / 2, _spinner->height() / 2));
  _stickyBar->setGeometry(0, 0, area.width(), EditorLayout::kBarHeight);
  _chrome->adjustSize();
  _chrome->move(area.width() - 12 - _chrome->width(), 12);
  const bool toolbarShown = _selected() && !_core->findOpen() && !_core->plainView();
  _tagPill->adjustSize();
  const int bottom = toolbarShown ? 72 : 16;
  _tagPill->move(area.width() - 16 - _tagPill->width() + WidgetsLayout::kTagPillShadowMargin,
                 area.height() - bottom - _tagPill->height() + WidgetsLayout::kTagPillShadowMargin);
  _taskStrip->move(16 - _taskStrip->chipRect().left(),
                   area.height() - bottom - _taskStrip->chipRect().bottom() - 1);
  const int toolbarWidth = std::min(EditorToolbar::kMaxWidth, area.width() - 32);
  _toolbar->setGeometry((area.width() - toolbarWidth) / 2, area.height() - 16 - EditorToolbar::kHeight, toolbarWidth,
                        EditorToolbar::kHeight);
  if (_findBar) {
    _findBar->adjustSize();
    _findBar->move(area.width() - 12 - _findBar->width(), _compact ? 8 : 12);
  }
  _readAloudBar->adjustSize();
  _readAloudBar->move((area.width() - _readAloudBar->width()) / 2,
                      area.height() - (toolbarShown ? 130 : 74) - _readAloudBar->height());
  _edgeStrip->setGeometry(0, 0, 20, area.height());
  _messageBar->setMaximumWidth(std::min(560, area.width() - 32));
  _messageBar->adjustSize();
  _messageBar->move((area.width() - _messageBar->width()) / 2, area.height() - 16 - _messageBar->height());
  _saveTroubleBar->setMaximumWidth(std::min(560, area.width() - 32));
  _saveTroubleBar->adjustSize();
  _saveTroubleBar->move((area.width() - _saveTroubleBar->width()) / 2, 12);
  _placeholder->raise();
  _spinner->raise();
  _plain->raise();
  _veil->raise();
  _stickyBar->raise();
  _chrome->raise();
  _readAloudBar->raise();
  _tagPill->raise();
  _taskStrip->raise();
  _toolbar->raise();
  if (_findBar) _findBar->raise();
  _edgeStrip->raise();
  _messageBar->raise();
  _saveTroubleBar->raise();
  if (_dropVeil) _dropVeil->raise();
}

void EditorPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _layoutLayers();
}

void EditorPane::_setDropHover(bool hovering) {
  if (hovering == _dropHovering) return;
  _dropHovering = hovering;
  delete _dropVeil;
  _dropVeil = nullptr;
  if (hovering) {
    _dropVeil = new FileDropVeil(_selected() ? QStringLiteral("Drop to attach to this note")
                                             : QStringLiteral("Drop to create notes"),
                                 this);
    _dropVeil->show();
    _dropVeil->raise();
  }
}

void EditorPane::dragEnterEvent(QDragEnterEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  _setDropHover(true);
}

void EditorPane::dragLeaveEvent(QDragLeaveEvent* event) {
  QWidget::dragLeaveEvent(event);
  _setDropHover(false);
}

void EditorPane::dropEvent(QDropEvent* event) {
  _setDropHover(false);
  if (!event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  emit filesDropped(event->mimeData()->urls(), _selected());
  _dropFilesOnEditor(*event->mimeData());
}

void EditorPane::_dropFilesOnEditor(const QMimeData& drop) {
  const bool selected = _selected();
  // Told at once, before any file is read.
  if (selected && !_media->canAttach()) return;
  QPointer<EditorPane> self(this);
  FileIngest::fromDrop(drop).then(this, [self, selected](QFuture<QList<IngestFile>> f) {
    if (!self) return;
    QList<IngestFile> files;
    try {
      files = f.result();
    } catch (const std::exception&) {
    }
    if (selected) {
      if (files.isEmpty()) return self->snack(QStringLiteral("Nothing to attach."));
      return self->_media->ingestDroppedFiles(files);
    }
    // Without an open note every dropped file becomes a note of its own.
    if (files.isEmpty()) return self->snack(QStringLiteral("Nothing to import."));
    if (!self->_client) return self->snack(QStringLiteral("Connect a daemon to import files."));
    QPointer<WorkspaceController> workspace = self->_workspace;
    FileIngest::createNotes(*self->_client, self->_messages, self->_engine, std::move(files),
                            [workspace](const Note& note) {
                              if (workspace) workspace->selectNote(note.id);
                            },
                            workspace ? workspace->activeTag() : std::nullopt);
  });
}

void EditorPane::snack(const QString& text) {
  if (!isVisible()) return;
  _messageBar->setText(text);
  _messageBar->show();
  _layoutLayers();
  _messageTimer->start();
}

QString EditorPane::messageText() const { return _messageBar->isHidden() ? QString() : _messageBar->text(); }

QString EditorPane::saveTroubleText() const { return _saveTroubleBar->isHidden() ? QString() : _saveTroubleBar->text(); }

bool EditorPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _edgeStrip) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
    _swipeStart = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    _swipeStartMs = QDateTime::currentMSecsSinceEpoch();
    return true;
  }
  if (event->type() == QEvent::MouseButtonRelease) {
    const int dx = static_cast<QMouseEvent*>(event)->globalPosition().toPoint().x() - _swipeStart.x();
    const qint64 ms = std::max<qint64>(1, QDateTime::currentMSecsSinceEpoch() - _swipeStartMs);
    if (dx > 0 && dx * 1000.0 / ms > 350 && _callbacks.onBack) _callbacks.onBack();
    return true;
  }
  return false;
}

bool EditorPane::placeholderShown() const { return !_placeholder->isHidden(); }
bool EditorPane::spinnerShown() const { return !_spinner->isHidden(); }
QString EditorPane::titleBarText() const { return _stickyTitle->text(); }
int EditorPane::tagPillCount() const { return _tagPill->count(); }

void EditorPane::showNoteActions(QWidget* anchor) { _actionsMenu->open(anchor); }

void EditorPane::showShareExportMenu(QWidget* anchor) { _shareMenu->open(anchor); }



void EditorPane::showTaskMenu(QWidget* anchor) { TaskMenu::open(this, anchor, _core); }



void EditorPane::linkToNote() {
  RootNavigator* navigator = RootNavigator::of(this);
  if (!navigator || !_store) return;
  const QPointer<EditorPane> self(this);
  navigator->push(new NoteLinkPicker(_store->filePath(), _core->noteId(), [self](const std::optional<Note>& chosen) {
    if (!chosen || !self) return;
    // The picker is going: the pane is shown again once its route has left the stack.
    QMetaObject::invokeMethod(
        self,
        [self, note = *chosen] {
          if (!self || !self->isVisible()) return;
          const QString title = note.title.isEmpty() ? QStringLiteral("note") : note.title;
          if (self->_core->plainView()) {
            // The link as Markdown, at the plain-text view's cursor.
            QString label = title;
            label.replace(QLatin1Char('['), QStringLiteral("\\[")).replace(QLatin1Char(']'), QStringLiteral("\\]"));
            self->_plain->editor()->insertPlainText(QStringLiteral("[%1](%2)").arg(label, noteLinkUrl(note.id)));
            return self->_core->refocusEditor();
          }
          self->_core->bridge()->callPage(QStringLiteral("insertLink"), {noteLinkUrl(note.id), title},
                                          [self](const QVariant&) {
                                            if (self) self->_core->refocusEditor();
                                          });
        },
        Qt::QueuedConnection);
  }));
}

void EditorPane::openBacklinks() {
  const std::optional<QString> id = _core->noteId();
  RootNavigator* navigator = RootNavigator::of(this);
  if (!id || !navigator || !_store) return;
  const QPointer<WorkspaceController> workspace = _workspace;
  navigator->push(new BacklinksScreen(_store->filePath(), *id, BacklinksScreen::headerTitle(_core->markdown()),
                                      [workspace](const QString& noteId) {
                                        if (workspace) workspace->selectNote(noteId);
                                      }));
}



void EditorPane::openVersions() {
  const std::optional<QString> noteId = _core->noteId();
  if (!noteId) return;
  auto* screen = new NoteVersionsScreen(_client, _engine, *noteId, _core->markdown());
  QPointer<EditorPane> self(this);
  QPointer<EditorCore> core(_core);
  QPointer<SyncEngine> engine(_engine);
  screen->setSaveFirst([core, engine, store = _store, id = *noteId](std::function<void(bool)> done) {
    if (!core) return done(false);
    core->persistNote([engine, store, id, done] { NoteVersionsScreen::pushNoteEdit(engine, store, id, done); });
  });
  screen->setClosed([self, id = *noteId](std::optional<QString> body) {
    if (!body || !self || self->_core->noteId() != id) return;
    // The save answers after the page has left the window: the pane shows the notice.
    self->_core->replaceDocument(*body, [self] {
      if (!self) return;
      self->snack(QStringLiteral("Version restored"));
      self->_core->refocusEditor();
    });
  });
  if (RootNavigator* navigator = RootNavigator::of(this)) return navigator->pushPage(screen);
  // A pane outside the window's navigator: the page covers its window.
  QWidget* host = window();
  screen->setParent(host);
  screen->setGeometry(host->rect());
  screen->show();
  screen->raise();
  screen->setFocus();
}



void EditorPane::readAloud() {
  const std::optional<QString> id = _core->noteId();
  if (!id || !_client) return;
  if (ReadAloud::instance().playingNoteId.value() == id) {
    ReadAloud::instance().stop();
    return;
  }
  QPointer<EditorPane> self(this);
  _core->persistNote([self, id = *id] {
    if (!self || !self->_client) return;
    ReadAloud::instance().play(*self->_client, id).then(self, [self](QFuture<void> playing) {
      try {
        playing.waitForFinished();
      } catch (const ApiException& e) {
        if (self) self->snack(e.message());
      } catch (const Unauthorized& e) {
        if (self) self->snack(e.message());
      } catch (...) {
        if (self) self->snack(QStringLiteral("Could not read this note aloud."));
      }
    });
  });
}

// ---- keys held for a new note (EditorKeyHold) ------------------------------------------------

namespace {

Qt::KeyboardModifiers chordModifiers(const QKeyEvent* key) {
  return key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
}

bool isNewNoteChord(const QKeyEvent* key) { return key->key() == Qt::Key_N && chordModifiers(key) == Qt::ControlModifier; }

// Ctrl+Alt+Down and Ctrl+Alt+Up: the next and the previous note of the list (0: neither).
int noteStepOf(const QKeyEvent* key) {
  if (chordModifiers(key) != (Qt::ControlModifier | Qt::AltModifier)) return 0;
  return key->key() == Qt::Key_Down ? 1 : key->key() == Qt::Key_Up ? -1 : 0;
}

}  // namespace

EditorKeyHold::EditorKeyHold(QWidget* window, std::function<QWidget*()> target, std::function<void()> composeNew,
                             std::function<bool(int)> stepNote, QObject* parent)
    : QObject(parent),
      _window(window),
      _target(std::move(target)),
      _composeNew(std::move(composeNew)),
      _stepNote(std::move(stepNote)) {
  _limit.setSingleShot(true);
  _limit.setInterval(kMaxHoldMs);
  connect(&_limit, &QTimer::timeout, this, &EditorKeyHold::release);
  qApp->installEventFilter(this);
}

EditorKeyHold::~EditorKeyHold() { qApp->removeEventFilter(this); }

void EditorKeyHold::begin() {
  _holding = true;
  _limit.start();
}

void EditorKeyHold::release() {
  _limit.stop();
  if (!_holding) return;
  _holding = false;
  std::vector<std::unique_ptr<QKeyEvent>> held = std::move(_held);
  _held.clear();
  QWidget* target = _target ? _target() : nullptr;
  if (!target) return;
  if (!target->hasFocus()) target->setFocus(Qt::OtherFocusReason);
  for (const std::unique_ptr<QKeyEvent>& key : held) {
    // Another hold began while these were handed on (a held Ctrl+N): the rest waits for it.
    if (_holding) {
      _held.push_back(std::unique_ptr<QKeyEvent>(key->clone()));
      continue;
    }
    std::unique_ptr<QKeyEvent> copy(key->clone());
    QCoreApplication::sendEvent(target, copy.get());
  }
}

bool EditorKeyHold::_inWindow(QObject* watched) const {
  auto* widget = qobject_cast<QWidget*>(watched);
  return widget && _window && widget->window() == _window->window();
}

bool EditorKeyHold::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
  if (!_inWindow(watched)) return false;
  // A dialog over the window has the keyboard: its keys are its own, Ctrl+N included.
  if (_window && ModalLayer::topmost(_window->window())) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Only keys typed now are held. The web view sends the keys its page left unused back up
  // to its parent (not from the window system), a turn or more after the page had them:
  // held and handed on, the page would have them twice (an Alt tap given again hid the
  // menu bar it had shown).
  if (_holding && !event->spontaneous()) return false;
  if (_holding) {
    if (type != QEvent::ShortcutOverride) _held.push_back(std::unique_ptr<QKeyEvent>(key->clone()));
    // Accepted, so that no shortcut of the window takes a held key either.
    event->accept();
    return true;
  }
  const bool onPage = _target && watched == _target();
  // The note switch keys pressed in the page are taken here as Ctrl+N is: the page would
  // ask for the switch a round trip later, and the keys typed meanwhile would reach the
  // note being left.
  if (const int step = onPage && _stepNote ? noteStepOf(key) : 0) {
    if (type == QEvent::ShortcutOverride) event->accept();
    else if (type == QEvent::KeyPress && _stepNote(step)) begin();
    return true;
  }
  if (!isNewNoteChord(key) || !_composeNew) {
    if (type == QEvent::KeyPress && onPage) ++_sent;
    return false;
  }
  // Ctrl+N is taken here, in the order of the keys: the menu's shortcut would ask for the
  // note one turn of the loop later and the page's handler later still, and the keys typed
  // meanwhile would reach the old note or nothing.
  if (type == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  if (type == QEvent::KeyPress) _composeNew();
  return true;
}
