/*
 * Builds the main view: a sign-in banner above either the welcome or the shell, both fed from one
 * library session. When the session announces a change of library the screens are dropped, and
 * once it is ready they are built anew by rebuild(). Links and menu commands come in from outside
 * and act on the workspace, after uncovering the home where their result shows there. Requests
 * made from inside a screen that may replace it are queued, because replacing deletes the screen
 * at once.
 */
#include "app/screens/shell/home.h"

#include <QFileInfo>
#include <QVBoxLayout>
#include <utility>

#include "app/screens/list/note_list_pane.h"
#include "app/screens/onboarding/welcome_screen.h"
#include "app/screens/settings/settings_screen.h"
#include "app/screens/shell/shell_routes.h"
#include "app/screens/shell/sign_in_banner.h"
#include "app/screens/shell/wide_shell.h"
#include "app/services/app_prefs.h"
#include "app/state/library_session.h"
#include "app/state/unsaved_notes.h"
#include "app/state/workspace_controller.h"
#include "app/widgets/note_list_view.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/root_navigator.h"
#include "app/widgets/server_link_dialog.h"
#include "app/widgets/widgets_layout.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/shared/note_dialogs.h"
#include "app/state/editor_core.h"
#include "platform/method_channel.h"
#include "platform/quit_guard.h"

Home::Home(Messenger* messenger, CorvelClient* client, std::shared_ptr<LocalStore> store, KeyValueStore& prefs,
           QWidget* parent)
    : QWidget(parent), _messenger(messenger) {
  setObjectName(QStringLiteral("home"));
  // The areas it composes open each other's pages through the shell.
  ShellRoutes::install();
  // The store is handed over here; from now on it is reached through the session, which may have
  // another one open later.
  _session = new LibrarySession(client, std::move(store), prefs, this);
  _router = new LinkRouter(client, this, this);
  _layout = new QVBoxLayout(this);
  _layout->setContentsMargins(0, 0, 0, 0);
  _layout->setSpacing(0);
  _banner = new SignInBanner([this] { openSettings(); }, this);
  _banner->hide();
  _layout->addWidget(_banner);
  // Connected before the session starts, so nothing it emits while starting is missed.
  connect(_session, &LibrarySession::engineAttached, this, &Home::engineAttached);
  connect(_session, &LibrarySession::unauthorizedChanged, this, &Home::updateBanner);
  // The screens were given the store and engine of the old library, so they go as soon as a change
  // is announced. Until libraryReady builds new ones, shell() and welcome() return null.
  connect(_session, &LibrarySession::libraryChanging, this, &Home::dropScreens);
  connect(_session, &LibrarySession::libraryReady, this, [this] {
    restoreUnsaved();
    rebuild();
    watchDamage();
  });
  connect(_session, &LibrarySession::notesUnreadable, this, [this](const QStringList& ids) {
    // exchange() returns the old value: the first signal finds false and goes on to the notice,
    // later ones find true and stop here, even when they carry other ids.
    if (std::exchange(_toldUnreadable, true)) return;
    if (NoticeArea* area = NoticeArea::of(this))
      area->showNotice(Notice::plain(
          ids.size() == 1 ? QStringLiteral("A note from the server could not be read and was skipped.")
                          : QStringLiteral("%1 notes from the server could not be read and were skipped.").arg(ids.size()),
          8000));
  });
  connect(_router, &LinkRouter::linkHandled, this, &Home::linkHandled);

  // Start, in this order.
  _showWelcome = !_session->serverConfigured() && !AppPrefs::welcomeSeen();
  _session->start([self = QPointer<Home>(this)](const QString& id) {
    if (self) self->openNoteById(id);
  });
  _lifecycle = new AppLifecycle(this);
  connect(_lifecycle, &AppLifecycle::stateChanged, this, &Home::didChangeAppLifecycleState);
  installMenuChannel();
  _router->listen(_messenger);
  // Before the editor opens the library: it takes over what is still kept.
  restoreUnsaved();
  rebuild();
  watchDamage();
  QuitGuard::set([self = QPointer<Home>(this)](std::function<void()> go) { return self && self->askBeforeQuit(std::move(go)); });
}

bool Home::askBeforeQuit(std::function<void()> go) {
  // The shell is null while the welcome shows; there is no editor then, and nothing to ask about.
  EditorCore* core = _shell && _shell->editorPane() ? _shell->editorPane()->core() : nullptr;
  // Only an edit that is nowhere on the library's disk is at stake.
  if (!core || !core->saveFailing() || core->unsavedKeptInFile()) return false;
  // A second request while the question is open is held back as well, but opens no other dialog.
  // The callback of the first request stays the one that runs.
  if (_quitQuestion) return true;
  _quitQuestion = confirmQuitUnsaved(this, [go = std::move(go)](bool quit) {
    if (quit && go) go();
  });
  return true;
}

void Home::restoreUnsaved() {
  const UnsavedNotes::Restored restored = _session->restoreUnsaved();
  const int count = restored.intoNotes + restored.asNewNotes;
  if (count == 0) return;
  QString text = count == 1 ? QStringLiteral("A note that could not be saved when Corvel last closed is restored")
                            : QStringLiteral("%1 notes that could not be saved when Corvel last closed are restored").arg(count);
  // With 2 saves put into their notes and 1 made a new note, count is 3 and the text ends in ", 1
  // of them as new notes: ...". With 0 new notes it ends in a full stop, and with all 3 new it
  // says " as new notes: ...".
  if (restored.asNewNotes == count)
    text += count == 1 ? QStringLiteral(" as a new note: the note it belonged to was deleted or changed since.")
                       : QStringLiteral(" as new notes: the notes they belonged to were deleted or changed since.");
  else if (restored.asNewNotes > 0)
    text += QStringLiteral(", %1 of them as new notes: the notes they belonged to were deleted or changed since.")
                .arg(restored.asNewNotes);
  else
    text += QLatin1Char('.');
  // Once the home is in its window, where the notice shows; it stays until dismissed.
  QMetaObject::invokeMethod(
      this,
      [self = QPointer<Home>(this), notice = Notice::plain(text, 0)] {
        if (!self) return;
        if (NoticeArea* area = NoticeArea::of(self)) area->showNotice(notice);
      },
      Qt::QueuedConnection);
}

Home::~Home() {
  // Cleared first, so a quit request no longer reaches a home that is being taken down.
  QuitGuard::set({});
  // The explicit deletes fix an order that the automatic clean-up of children would not keep:
  // first the lifecycle and the router, whose calls reach the session through the home, then the
  // screens, and the session last.
  delete _lifecycle;
  _lifecycle = nullptr;
  delete _router;
  _router = nullptr;
  // The panes go before the objects they were given.
  dropScreens();
  delete _session;
  _session = nullptr;
}

const std::shared_ptr<LocalStore>& Home::store() const { return _session->store(); }
SyncService* Home::syncService() const { return _session->syncService(); }
SyncEngine* Home::engine() const { return _session->engine(); }
WorkspaceController* Home::workspace() const { return _session->workspace(); }
WideShell* Home::shell() const { return _shell.data(); }
WelcomeScreen* Home::welcome() const { return _welcome.data(); }

QString Home::databaseFile(const KeyValueStore& prefs) { return LibrarySession::databaseFile(prefs); }

// Deletes at once rather than with deleteLater(), so no screen outlives the store and engine it
// was given. It must not run from a handler of the screen itself. The guarded pointers turn null
// on their own, and deleting null does nothing, so repeated calls are harmless.
void Home::dropScreens() {
  delete _shell.data();
  delete _welcome.data();
}

void Home::rebuild() {
  // Every screen receives the store and engine that are open now.
  const bool leavingWelcome = _welcome && !_showWelcome;
  // leavingWelcome has to be worked out before this call, which turns _welcome null.
  dropScreens();
  if (_showWelcome) {
    _welcome = new WelcomeScreen(
        _session->client(), store(), [this] { onConfigChanged(); },
        [self = QPointer<Home>(this)] {
          // After the welcome's own click has returned: the rebuild deletes the welcome.
          QMetaObject::invokeMethod(
              self,
              [self] {
                // Between the click and this turn a link may already have hidden the welcome; then
                // the shell is in place and must not be built a second time.
                if (!self || !self->_showWelcome) return;
                self->_showWelcome = false;
                self->rebuild();
                self->workspace()->bumpRevision();
              },
              Qt::QueuedConnection);
        },
        this);
    _welcome->setContentsMargins(0, WidgetsLayout::kRouteTopInset, 0, 0);
    _layout->addWidget(_welcome, 1);
    _welcome->setFocus(Qt::OtherFocusReason);
  } else {
    _shell = new WideShell(_messenger, _session->client(), store(), engine(), workspace(),
                           [this] { onConfigChanged(); }, this);
    _layout->addWidget(_shell, 1);
    // The welcome took the keyboard with it (its choices were disabled, then it was
    // deleted): it goes to the note list, where the main view starts. The layout would
    // show the shell a turn later, and a hidden widget does not take the keyboard.
    if (leavingWelcome) {
      _shell->show();
      _shell->listPane()->listView()->setFocus(Qt::OtherFocusReason);
    }
  }
  // The banner's visibility depends on _showWelcome, so it is brought up to date after either
  // branch.
  updateBanner();
}

void Home::watchDamage() {
  // Once the home is in its window, where the notice shows.
  _session->whenDamageChecked(this, [self = QPointer<Home>(this)] {
    if (self) QMetaObject::invokeMethod(self, &Home::reportDamage, Qt::QueuedConnection);
  });
}

void Home::reportDamage() {
  const std::optional<LibrarySession::Damage> found = _session->damage();
  const LocalStore* open = store().get();
  // The store's address marks what was told. Both the constructor and libraryReady start a check,
  // so the same store can come here more than once and is reported once; a library opened with
  // another store is reported again.
  if (!found || _damageToldFor == open) return;
  _damageToldFor = open;
  const LibrarySession::Damage& damage = *found;
  Notice notice;
  // The texts name the copy by file name only: a copy at /data/old/notes.db appears as notes.db. A
  // replaced database is told apart because the user then faces an empty library.
  if (damage.replaced)
    notice.text = QStringLiteral("This library's database could not be opened. A copy was kept as %1, and an "
                                 "empty library was started in its place.")
                      .arg(QFileInfo(damage.copy).fileName());
  else
    notice.text = damage.copy.isEmpty()
                      ? QStringLiteral("This library's database is damaged, and no copy of it could be kept.")
                      : QStringLiteral("This library's database is damaged. A copy was kept as %1.")
                            .arg(QFileInfo(damage.copy).fileName());
  // A duration of 0 keeps the notice until it is dismissed, as in restoreUnsaved().
  notice.durationMs = 0;
  // Without a server there is nothing to rebuild from, so the notice then has no action.
  if (_session->serverConfigured()) {
    notice.actionLabel = QStringLiteral("Rebuild from server");
    notice.action = [self = QPointer<Home>(this)] {
      if (self) self->rebuildFromServer();
    };
  }
  if (NoticeArea* area = NoticeArea::of(this)) area->showNotice(notice);
}

void Home::rebuildFromServer() {
  if (_session->rebuildFromServer()) return;
  if (NoticeArea* area = NoticeArea::of(this))
    area->showNotice(Notice::plain(QStringLiteral("The library's database could not be made anew.")));
}

void Home::updateBanner() {
  // It stands above the main window only, until a restart of the stream clears it.
  _banner->refreshColors();
  _banner->setVisible(!_showWelcome && _session->unauthorized());
}

// Does nothing when the welcome is already hidden. Otherwise it rebuilds at once, so it must not
// be called from the welcome's own callbacks; those queue their work instead.
void Home::hideWelcome() {
  if (!_showWelcome) return;
  _showWelcome = false;
  rebuild();
}

void Home::onConfigChanged() {
  // Never from inside the screen that asks: the reload may replace that screen.
  QMetaObject::invokeMethod(this, [this] { reloadAfterConfig(); }, Qt::QueuedConnection);
}

// For callers that need to know when the reload ends; onConfigChanged() discards this future.
QFuture<void> Home::reloadAfterConfig() { return _session->reloadAfterConfig(); }

QFuture<void> Home::drainCaptureQueue() { return _session->drainCaptureQueue(); }

void Home::openNoteById(const QString& id) {
  // Pages above the home would cover the note, so they are popped first. Without a root navigator
  // the note is still selected.
  if (RootNavigator* nav = RootNavigator::of(this)) nav->popToFirst();
  workspace()->selectNote(id);
}

void Home::openSettings() {
  RootNavigator* nav = RootNavigator::of(this);
  if (!nav) return;
  // The page is pushed on the navigator and is no child of the home, so its callback checks that
  // the home still exists.
  nav->push(new SettingsScreen(_session->client(), engine(), [self = QPointer<Home>(this)] {
    if (self) self->onConfigChanged();
  }));
}

void Home::didChangeAppLifecycleState(AppLifecycleState state) {
  switch (state) {
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused:
      _session->pause();
      break;
    case AppLifecycleState::resumed:
      _session->resume();
      break;
    // These two leave the session as the last other state left it: a paused one stays paused, a
    // running one goes on.
    case AppLifecycleState::inactive:
    case AppLifecycleState::detached:
      break;
  }
}

void Home::handleMenuCommand(const QString& method) {
  RootNavigator* nav = RootNavigator::of(this);
  // Used by the commands whose result appears in the home, which a pushed page would hide. The
  // column toggles and focus mode leave pushed pages where they are.
  auto popToFirst = [nav] {
    if (nav) nav->popToFirst();
  };
  WorkspaceController* ws = workspace();
  if (method == QLatin1String("newNote")) {
    popToFirst();
    ws->composeNew();
  } else if (method == QLatin1String("newTask")) {
    popToFirst();
    ws->composeNew({.status = QStringLiteral("todo"), .initialBody = std::nullopt, .extraTags = {}});
  } else if (method == QLatin1String("openSettings")) {
    openSettings();
  } else if (method == QLatin1String("focusSearch")) {
    popToFirst();
    ws->focusSearch();
  } else if (method == QLatin1String("toggleTags")) {
    ws->toggleTagsColumn();
  } else if (method == QLatin1String("toggleNotes")) {
    ws->toggleNotesColumn();
  } else if (method == QLatin1String("focusNote")) {
    ws->enterFocusMode();
  }
}

void Home::installMenuChannel() {
  // The handler stays installed for the life of the process; once the home route has
  // gone it ignores what comes.
  const QPointer<Home> self(this);
  MethodChannel(_messenger, QStringLiteral("corvel/menu"))
      .setMethodCallHandler([self](const MethodCall& call, MethodChannel::ResultCallback respond) {
        if (self) self->handleMenuCommand(call.method);
        // Answered even when the home has gone or the command is unknown, so the caller is not
        // left waiting for a reply.
        respond(MethodResult::noValue());
      });
}

QFuture<void> Home::handleLink(const QString& link) { return _router->handle(link); }

// The leading :: reaches the free function; plain lookup would stop at this member of the same
// name.
void Home::confirmServerLink(const ServerLinkPrompt& prompt, std::function<void(bool)> done) {
  ::confirmServerLink(this, prompt, std::move(done));
}

// Marks the welcome as seen, so that later starts skip it, and shows the shell at once on the
// library that is open now. The reload for the new connection is queued and follows in a later
// turn.
void Home::connectionChanged() {
  AppPrefs::setWelcomeSeen();
  hideWelcome();
  onConfigChanged();
}

void Home::tell(const QString& message) {
  // The message is dropped when the home is not inside a notice area.
  if (NoticeArea* area = NoticeArea::of(this)) area->showNotice(Notice::plain(message));
}

bool Home::noteInTrash(const QString& id) {
  return _session->noteInTrash(id);
}

void Home::openNote(const QString& id) {
  // A note can show only in the shell, so a link to one ends the welcome for good. hideWelcome()
  // builds the shell directly, before the note is selected.
  if (_showWelcome) {
    AppPrefs::setWelcomeSeen();
    hideWelcome();
  }
  openNoteById(id);
}
