/*
 * Builds the editor's core, its services and the widgets stacked over the note, then keeps them in
 * step with the core's state. The constructor wires everything once; after that, changes in the
 * core, the workspace, the uploads and the shell's layout lead to _rebuild, which works out afresh
 * what is shown and ends in _layoutLayers, which places it. The web view comes later, through
 * _startPage, so the code here must work while _view is null. Notices from the helpers meet in
 * snack. On the way out, pending text is flushed first and the view is deleted before the core
 * that owns its page.
 */
#include "app/screens/editor/editor_pane.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/screens/editor/editor_attach.h"
#include "app/screens/editor/editor_chrome.h"
#include "app/screens/editor/editor_focus.h"
#include "app/screens/editor/editor_key_hold.h"
#include "app/screens/editor/editor_layers.h"
#include "app/screens/editor/editor_media.h"
#include "app/screens/editor/editor_page_requests.h"
#include "app/screens/editor/editor_routes.h"
#include "app/screens/editor/editor_toolbar.h"
#include "app/screens/editor/find_bar.h"
#include "app/screens/editor/note_actions_menu.h"
#include "app/screens/editor/plain_note_view.h"
#include "app/screens/editor/read_aloud_bar.h"
#include "app/screens/editor/share_export_menu.h"
#include "app/screens/editor/switch_veil.h"
#include "app/screens/editor/task_menu.h"
#include "app/screens/editor/task_strip.h"
#include "app/screens/shared/web_engine_headless_view.h"
#include "app/screens/shared/web_views.h"
#include "app/services/action_screen.h"
#include "app/services/editor_page_bridge.h"
#include "app/services/read_aloud.h"
#include "app/state/app_appearance.h"
#include "app/state/editor_backend.h"
#include "app/state/note_commands.h"
#include "app/state/share_commands.h"
#include "app/state/workspace_controller.h"
#include "app/util/shown_text.h"
#include "app/widgets/after_paint.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/file_drop_veil.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/root_navigator.h"
#include "app/widgets/tag_pill_fab.h"
#include "app/widgets/theme_colors.h"

namespace {

// The alpha comes first, as style sheets read it: opaque red becomes #ffff0000.
QString colorCss(const QColor& c) { return c.name(QColor::HexArgb); }

// Reports of the file imports started from the pane, in its message bar.
class PaneMessages : public ActionScreen {
 public:
  explicit PaneMessages(EditorPane* pane) : ActionScreen(pane), _pane(pane) {}
  bool isShown() const override { return _pane && _pane->isVisible(); }
  void showNotice(const QString& text) override {
    if (_pane) _pane->snack(text);
  }
  // Nothing to do here: the message bar hides itself when its timer runs out.
  void hideNotice() override {}

 private:
  QPointer<EditorPane> _pane;
};

}  // namespace

// The order of construction matters. The hooks must be complete before the core takes them, the
// core must exist before the helpers that are given it, and the widgets must exist before the
// first _rebuild, which uses them without testing for null.
EditorPane::EditorPane(CorvelClient* client, std::shared_ptr<LocalStore> store, SyncEngine* engine,
                       WorkspaceController* workspace, bool compact, Messenger* messenger, EditorCore::Hooks hooks,
                       QWidget* parent)
    : QWidget(parent), _workspace(workspace), _compact(compact) {
  setAcceptDrops(true);
  setAutoFillBackground(true);
  const ThemeColors& theme = ThemeColors::current();
  QPalette pal = palette();
  pal.setColor(QPalette::Window, theme.surface);
  setPalette(pal);

  _focus = new EditorFocus(this, workspace);
  _focus->fillHooks(hooks, messenger);
  if (!hooks.openExternalUrl) hooks.openExternalUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  // The key hold is made near the end of the constructor, after the core has this hook, so it is
  // looked up at each call and counts as 0 until it exists.
  if (!hooks.keysSentToPage) {
    hooks.keysSentToPage = [self = QPointer<EditorPane>(this)]() -> qint64 {
      return self && self->_keyHold ? self->_keyHold->sentToPage() : 0;
    };
  }
  _backend = new EditorBackend(client, engine, store, this);
  _messages = new PaneMessages(this);
  if (!hooks.kickAfterLocalWrite) hooks.kickAfterLocalWrite = _backend->kicker();
  // A copy is kept because the hooks are moved into the core below, and the note and share
  // commands need the same kick afterwards.
  const std::function<void()> kick = hooks.kickAfterLocalWrite;
  // showPlain decides for all three: when the caller brings its own, the other two stay as the
  // caller set them. The lambdas read _plain when called, since the plain view is made after the
  // core.
  if (!hooks.showPlain) {
    hooks.showPlain = [this](const std::optional<QString>& markdown) { _showPlain(markdown); };
    hooks.focusPlain = [this] {
      if (_plain) _plain->editor()->setFocus(Qt::OtherFocusReason);
    };
    hooks.plainText = [this] { return _plain ? _plain->text() : QString(); };
  }
  // The hooks are moved from here on and must not be read again. The store is only copied, because
  // the next line still needs it and moves it.
  _core = new EditorCore(store, workspace, client, &AppAppearance::instance(), std::move(hooks), this);
  _commands = new NoteCommands(_core, std::move(store), client, workspace, kick, [this] { return isVisible(); }, this);
  _actionsMenu = new NoteActionsMenu(this, _core, _commands, _backend);
  _share = new ShareCommands(_core, _commands, client, workspace, kick, [this] { return isVisible(); },
                             WebEngineHeadlessView::factory(), this);
  _shareMenu = new ShareExportMenu(this, _core, _commands, _share, _backend, _messages);
  connect(_share, &ShareCommands::message, this, &EditorPane::snack);
  // A link just made or copied may be the note's first edit link: the live session starts from it.
  connect(_share, &ShareCommands::collabJoinAsked, _core, &EditorCore::maybeJoinCollab);
  connect(_commands, &NoteCommands::message, this, &EditorPane::snack);
  connect(_commands, &NoteCommands::deletingChanged, this, &EditorPane::_rebuild);
  _media = new EditorMedia(_core, _backend, [this] { return isVisible(); }, this);
  connect(_media, &EditorMedia::message, this, &EditorPane::snack);
  connect(_media, &EditorMedia::pendingUploadsChanged, this, &EditorPane::_rebuild);
  _attach = new EditorAttach(this, _core, _media, _backend, workspace, _messages);
  connect(_attach, &EditorAttach::message, this, &EditorPane::snack);
  connect(new EditorPageRequests(this, _core, _media, _attach, _backend), &EditorPageRequests::message, this,
          &EditorPane::snack);
  // The core is the context of this connection, so a sync that ends after the core is gone calls
  // nothing.
  connect(_backend, &EditorBackend::synced, _core, [this] { _core->handleSynced(); });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The layers are children of this one widget and are placed by hand, outside any layout. The
  // column itself holds only the area and the chrome's top bar.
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
  _routes = new EditorRoutes(this, _core, _plain, _backend, workspace);
  connect(_routes, &EditorRoutes::message, this, &EditorPane::snack);
  _veil = new SwitchVeil(_area);

  // A change of appearance repaints the pane's own surfaces too (the page restyles itself).
  connect(&AppAppearance::instance(), &ObservableBase::changed, this, [this] {
    const ThemeColors& now = ThemeColors::current();
    QPalette surface = palette();
    surface.setColor(QPalette::Window, now.surface);
    setPalette(surface);
    // Style sheets before palettes: a style sheet set again brings back the first palette.
    _placeholder->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(colorCss(now.muted())));
    _placeholder->setPalette(surface);
  });
  _chrome = new EditorChrome(this, _area);
  // The area is already in the column, so the bar is inserted at index 0 to stand above it. The
  // area keeps the stretch and takes the height that is left.
  column->insertWidget(0, _chrome->topBar());
  connect(_chrome, &EditorChrome::backRequested, this, &EditorPane::backRequested);
  connect(_chrome, &EditorChrome::showNotesRequested, this, &EditorPane::showNotesRequested);
  connect(_chrome, &EditorChrome::showTagsRequested, this, &EditorPane::showTagsRequested);
  connect(_chrome, &EditorChrome::focusNoteRequested, this, &EditorPane::focusNoteRequested);
  connect(_chrome, &EditorChrome::actionsRequested, this, &EditorPane::showNoteActions);

  _readAloudBar = new ReadAloudBar(ReadAloud::instance(), _area);
  connect(_readAloudBar, &ReadAloudBar::layoutChanged, this, &EditorPane::_layoutLayers);
  _tagPill = new TagPillFab(0, [this] { _core->openTags(); }, _area);
  _taskStrip = new TaskStrip(_area);
  connect(_taskStrip, &QAbstractButton::clicked, this, [this] { showTaskMenu(_taskStrip); });

  // The Attach lambda runs on a click, when _toolbar has long been assigned, so it can ask the
  // toolbar for its own button as the anchor.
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
    // The object name is what the style's # selector matches, so the background and padding apply
    // to this label alone.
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

  // The strip paints nothing of its own. It is there to take the mouse at the edge, and
  // eventFilter reads the swipe from it.
  _edgeStrip = new QWidget(_area);
  _edgeStrip->setAttribute(Qt::WA_NoSystemBackground);
  _edgeStrip->installEventFilter(this);

  connect(_core, &EditorCore::stateChanged, this, &EditorPane::_rebuild);
  _focus->follow(_core);
  // The web view passes its focus to an inner widget, its focus proxy, which is where the keys
  // arrive. It is asked for each time because the view is made later.
  _keyHold = new EditorKeyHold(
      this, [this]() -> QWidget* { return _view ? _view->focusProxy() : nullptr; },
      [this] {
        if (!_workspace) return;
        // Pages open over the editor are closed first, so the new note is not composed beneath
        // them.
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
  connect(_routes, &EditorRoutes::keyboardBack, this, &EditorPane::keyboardBack);
  if (_workspace) {
    // The workspace reports changes of many kinds, and the serial tells a new compose from the
    // rest. With 3 stored, a change that still reads 3 is passed over, while one that reads 4 is
    // stored and starts the hold. This connection is made before the one to _rebuild, so the hold
    // begins before the pane redraws.
    _composeSerial = _workspace->composeSerial();
    // A new note asked for: the keys typed from now on are its own (EditorKeyHold).
    connect(_workspace, &WorkspaceController::changed, this, [this] {
      if (_workspace->composeSerial() == _composeSerial) return;
      _composeSerial = _workspace->composeSerial();
      if (_workspace->composingNew()) _keyHold->begin();
    });
    connect(_workspace, &WorkspaceController::changed, this, &EditorPane::_rebuild);
  }

  // The first pass runs without a web view, so the placeholder or the spinner is there for the
  // window's first frame.
  _rebuild();
  // Starting the web engine holds the GUI thread: it waits for the window's first frame,
  // and then goes in pieces, each in a turn of the event loop of its own. A note opened
  // meanwhile waits in the bridge until the page is ready.
  AfterPaint::runAfterFrame(this, [self = QPointer<EditorPane>(this)] {
    // The pane can be closed while either step waits, so the guarded pointer is tested before
    // both.
    if (self) WebViews::prepare(self, [self] {
      if (self) self->_startPage();
    });
  });
}

void EditorPane::_startPage() {
  // A second call must not make a second view, nor start the core again.
  if (_view) return;
  _view = WebViews::make(_area);
  // The view is made after the other layers and would lie on top of them, so it goes to the bottom
  // of the stack.
  _view->lower();
  _focus->setView(_view);
  // Used now and again for each renewed page. The background is set every time because it belongs
  // to the page, not to the view, and a new page does not inherit it.
  auto showPage = [this] {
    WebPage* page = _core->bridge()->page();
    WebViews::show(_view, page);
    if (page) page->setBackgroundColor(ThemeColors::current().surface);
  };
  showPage();
  // A page that stopped answering is replaced by a new one: the view shows that instead.
  connect(_core->bridge(), &EditorPageBridge::pageRenewed, _view, showPage);
  _view->show();
  // The core starts once its page has a view to be shown in. The _rebuild after it gives the new
  // view its place and its mouse setting.
  _core->start();
  _rebuild();
}

EditorPane::~EditorPane() {
  // Whatever was typed since the last save must not go with the pane.
  _core->flushPendingEdit();
  _core->setShown(false);
  // The view goes before the page it shows, which the core owns.
  delete _view;
  // Deleting a child also takes it out of its parent, so the cleanup of the pane's children that
  // follows does not delete it again.
  _view = nullptr;
}

bool EditorPane::uploadSpinnerShown() const { return _chrome->uploadSpinnerShown(); }

void EditorPane::openAttachMenu(QWidget* anchor) { _attach->openMenu(anchor); }

// Runs on each _rebuild and acts only when the wish and the bar differ. Whether _findBar is null
// is the whole state: a bar exists exactly while a note is selected and find is open.
void EditorPane::_syncFindBar() {
  const bool wanted = _selected() && _core->findOpen();
  if (wanted == (_findBar != nullptr)) return;
  if (!wanted) {
    // The bar may be closing itself from one of its own handlers.
    _findBar->hide();
    _findBar->deleteLater();
    // Cleared at once, though the old bar lives until the event loop deletes it, so that find can
    // be opened again in the meantime with a new bar.
    _findBar = nullptr;
    return;
  }
  // Each opening starts empty, with the replace row closed.
  _findBar = FindBar::overPage(_core, _area);
  _findBar->show();
  // The bar is the timer's context: if it is deleted first, the call is dropped and the captured
  // pointer is not used.
  QTimer::singleShot(0, _findBar, [bar = _findBar] { bar->focusQuery(); });
}

// The keyboard button only where the system shows an on-screen keyboard.
void EditorPane::_syncKeyboardToggle() {
  // Read once for the whole process, so a later change of the variable has no effect.
  static const bool onScreenKeyboard = qEnvironmentVariable("QT_IM_MODULE").contains(QLatin1String("virtualkeyboard"));
  QInputMethod* input = QGuiApplication::inputMethod();
  if (!_compact || !onScreenKeyboard) return _toolbar->setKeyboardToggle({}, false);
  const bool visible = input->isVisible();
  _toolbar->setKeyboardToggle(
      [this, input] {
        // Asked again at the click, since the keyboard may have come or gone since the button was
        // last set.
        if (input->isVisible()) {
          _core->blurEditor();
          // blurEditor is for the page. A native field inside the pane, such as the plain view's
          // editor, would keep the keyboard up, so its focus is cleared too. Fields outside the
          // pane are left alone.
          if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
        } else {
          _core->refocusEditor();
        }
      },
      visible);
}

void EditorPane::closeEvent(QCloseEvent* event) {
  // Closing a widget normally just hides it, so the flush cannot be left to the destructor.
  _core->flushPendingEdit();
  QWidget::closeEvent(event);
}

void EditorPane::setShellLayout(bool compact, ShellButtons buttons) {
  _compact = compact;
  _buttons = buttons;
  _rebuild();
}

// A note being composed may have no id yet, so it counts as selected on its own. Without a
// workspace nothing is selected.
bool EditorPane::_selected() const {
  return _workspace && (_workspace->selectedNoteId().has_value() || _workspace->composingNew());
}

void EditorPane::_showPlain(const std::optional<QString>& markdown) {
  // Read before anything is hidden or shown, because hiding the widget that has the focus makes Qt
  // move it elsewhere.
  QWidget* focused = QApplication::focusWidget();
  if (!markdown) {
    const bool hadKeyboard = focused && _plain->isAncestorOf(focused);
    _plain->hide();
    // Emptied after it is hidden, so the old note's text does not stay in the unseen view.
    _plain->load(QString(), QString());
    _rebuild();
    // The keys typed next go to the page, which now shows the note.
    if (hadKeyboard) _core->refocusEditor();
    return;
  }
  _plain->load(*markdown, PlainNoteView::whyPlain(*markdown));
  _plain->show();
  _rebuild();
  // The page under the view holds no note: keys it would take go to the view instead.
  if (_focus->isWebWidget(focused)) _plain->editor()->setFocus(Qt::OtherFocusReason);
}

// Sets the widgets from the current state and keeps no record of what changed, so it can be called
// at any time and as often as needed. A new condition for showing a layer belongs here, not in the
// handler of a signal.
void EditorPane::_rebuild() {
  const bool trouble = _core->saveFailing();
  if (trouble) {
    _saveTroubleBar->setText(
        _core->libraryReadOnly()
            ? QStringLiteral("Corvel cannot save to your library: its folder is read-only. ") +
                  (_core->unsavedKeptElsewhere()
                       ? QStringLiteral("Your note is kept elsewhere and saved once the folder can be written again.")
                       : QStringLiteral("Keep Corvel open: it saves your note once the folder can be written again."))
        : _core->unsavedKeptInFile()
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
  // With a cover active, the mouse passes the web view by, so a click cannot land in the page.
  if (_view) _view->setAttribute(Qt::WA_TransparentForMouseEvents, cover);
  _placeholder->setVisible(!selected);
  // The two lines share out the cases: nothing selected shows the placeholder, selected but not
  // ready shows the spinner, and selected and ready shows neither.
  _spinner->setVisible(selected && !ready);
  // The key tells which note the veil is for, as this line runs again on rebuilds that have
  // nothing to do with a switch. A core without a key gives "veil:none".
  if (selected && ready) _veil->restart(QStringLiteral("veil:") + _core->veilKey().value_or(QStringLiteral("none")));
  EditorChrome::State chrome;
  chrome.compact = _compact;
  chrome.selected = selected;
  chrome.saved = saved;
  chrome.titleHidden = _core->titleHidden();
  chrome.uploading = _media->pendingUploads() > 0;
  chrome.busy = _commands->deleting();
  // Direction controls in a note's title could reorder the text around it in the bar, so they are
  // taken out.
  chrome.title = withoutBidiControls(EditorCore::titleText(_core->markdown()));
  chrome.buttons = _buttons;
  _chrome->sync(chrome);
  _tagPill->setVisible(selected && !_core->findOpen());
  // The swipe needs a back target, so the strip is shown only when the compact layout offers both
  // the back and the notes buttons. Elsewhere it would just take clicks from the note's edge.
  _edgeStrip->setVisible(_compact && selected && _buttons.back && _buttons.showNotes);
  _tagPill->setCount(int(_core->tags().size()));
  _readAloudBar->setNoteId(_core->noteId());
  // A note without a status leaves the strip's last task in place; the next line hides the strip
  // in that case.
  if (_core->status()) _taskStrip->setTask(*_core->status(), _core->dueAtIso());
  _taskStrip->setVisible(selected && saved && _core->status() && !_core->findOpen());
  // The toolbar's commands are the page's.
  _toolbar->setVisible(selected && !_core->findOpen() && !_core->plainView());
  // This must come before _layoutLayers, which reads _findBar: a bar made here is placed in the
  // same pass, and one removed here is no longer handed over.
  _syncFindBar();
  _syncKeyboardToggle();
  _layoutLayers();
}

// The list is filled anew each time because the view, the find bar and the drop veil come and go,
// and are null while they do not exist.
void EditorPane::_layoutLayers() {
  EditorLayers::Widgets w;
  w.view = _view;
  w.placeholder = _placeholder;
  w.plain = _plain;
  w.spinner = _spinner;
  w.veil = _veil;
  w.stickyBar = _chrome->stickyBar();
  w.chrome = _chrome->floating();
  w.tagPill = _tagPill;
  w.taskStrip = _taskStrip;
  w.toolbar = _toolbar;
  w.findBar = _findBar;
  w.readAloudBar = _readAloudBar;
  w.edgeStrip = _edgeStrip;
  w.messageBar = _messageBar;
  w.saveTroubleBar = _saveTroubleBar;
  w.dropVeil = _dropVeil;
  // The last argument is the condition under which _rebuild shows the toolbar. The two must change
  // together, or the placing would not match what is shown.
  EditorLayers::place(_area, w, _compact, _selected() && !_core->findOpen() && !_core->plainView());
}

void EditorPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _layoutLayers();
}

void EditorPane::_setDropHover(bool hovering) {
  // Repeated calls with the same value end here, so one drag keeps one veil. The veil's text is
  // chosen when the drag enters and is not updated during it.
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
  // A drag that is not accepted here sends the pane no drop, so dragged text without URLs shows no
  // veil.
  if (!event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  _setDropHover(true);
}

void EditorPane::dragLeaveEvent(QDragLeaveEvent* event) {
  QWidget::dragLeaveEvent(event);
  _setDropHover(false);
}

void EditorPane::dropEvent(QDropEvent* event) {
  // Qt sends no leave event after a drop, so the veil has to be removed here, and before the test
  // that can return early.
  _setDropHover(false);
  if (!event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  emit filesDropped(event->mimeData()->urls(), _selected());
  _attach->takeDrop(*event->mimeData(), _selected());
}

void EditorPane::snack(const QString& text) {
  // A notice for a hidden pane is dropped, not kept for later.
  if (!isVisible()) return;
  _messageBar->setText(text);
  _messageBar->show();
  // Placed after the text is set, since a wrapped text decides how tall the bar must be.
  _layoutLayers();
  // Starting a running timer begins it again: a second notice 3 s after the first stays until 7 s.
  _messageTimer->start();
}

// isHidden tells whether the bar itself was hidden, whatever its parents do, so the text is also
// reported while the pane is not on the screen. The other getters for shown layers rely on the
// same.
QString EditorPane::messageText() const { return _messageBar->isHidden() ? QString() : _messageBar->text(); }

QString EditorPane::saveTroubleText() const { return _saveTroubleBar->isHidden() ? QString() : _saveTroubleBar->text(); }

bool EditorPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _edgeStrip) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
    _swipeStart = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    _swipeStartMs = QDateTime::currentMSecsSinceEpoch();
    // The press is consumed, so it does not go on to what lies behind. Qt then sends the release
    // to the strip as well, even when the pointer has left it.
    return true;
  }
  if (event->type() == QEvent::MouseButtonRelease) {
    const int dx = static_cast<QMouseEvent*>(event)->globalPosition().toPoint().x() - _swipeStart.x();
    // At least 1 ms, so that a press and release within the same millisecond do not divide by
    // zero.
    const qint64 ms = std::max<qint64>(1, QDateTime::currentMSecsSinceEpoch() - _swipeStartMs);
    // The speed is in pixels per second and must pass 350. A move of 90 px in 200 ms is 450 and
    // goes back; 60 px in 200 ms is 300 and does nothing, nor does a move to the left.
    if (dx > 0 && dx * 1000.0 / ms > 350 && _buttons.back) emit backRequested();
    return true;
  }
  return false;
}

bool EditorPane::placeholderShown() const { return !_placeholder->isHidden(); }
bool EditorPane::spinnerShown() const { return !_spinner->isHidden(); }
QString EditorPane::titleBarText() const { return _chrome->title(); }
int EditorPane::tagPillCount() const { return _tagPill->count(); }

void EditorPane::showNoteActions(QWidget* anchor) { _actionsMenu->open(anchor); }

void EditorPane::showShareExportMenu(QWidget* anchor) { _shareMenu->open(anchor); }

void EditorPane::showTaskMenu(QWidget* anchor) { TaskMenu::open(this, anchor, _core); }

void EditorPane::keyboardBack() {
  // The keys typed while the page takes its caret back wait for it: until then the keyboard
  // is wherever what closed left it.
  if (_core->plainView()) return _core->refocusEditor();
  // The hold begins before the page is asked, so that no key slips through in between. The
  // callback ends it once the page has its caret.
  _keyHold->begin();
  _core->refocusEditor([hold = QPointer<EditorKeyHold>(_keyHold)] {
    if (hold) hold->release();
  });
}

void EditorPane::linkToNote() { _routes->linkToNote(); }
void EditorPane::openBacklinks() { _routes->openBacklinks(); }
void EditorPane::openVersions() { _routes->openVersions(); }

void EditorPane::readAloud() {
  const std::optional<QString> id = _core->noteId();
  if (!id || !_backend->client()) return;
  // Asking again for the note that is being read stops it. Another note's reading does not match
  // and goes on to the start below.
  if (ReadAloud::instance().playingNoteId.value() == id) {
    ReadAloud::instance().stop();
    return;
  }
  QPointer<EditorPane> self(this);
  // The note is stored first, and reading begins only in the callback. The id is captured by
  // value, so selecting another note meanwhile does not change which one is read.
  _core->persistNote([self, id = *id] {
    if (!self) return;
    self->_backend->readAloud(id, [self](const QString& text) {
      if (self) self->snack(text);
    });
  });
}
