/*
 * Ties one open library to the screens that show it. The constructor takes the store, attaches a
 * live stream and sync engine to it, then builds either the welcome screen or the main window from
 * those objects. Whatever changes the connection ends in a reload, which tears down in a fixed
 * order: panes first, then engine, then store, and builds up in the reverse order. Links from the
 * platform pass through a queue, one at a time, and may ask the user before they change the
 * configuration. Nearly all the asynchronous steps return to this object through whenDone().
 */
#include "app/screens/home.h"

#include <QCborArray>
#include <QDebug>
#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "app/api/corvel_client.h"
#include "app/api/futures.h"
#include "app/api/sync_engine.h"
#include "app/api/sync_service.h"
#include "app/data/local_store.h"
#include "app/models/json_fields.h"
#include "app/models/note_link.h"
#include "app/screens/settings_screen.h"
#include "app/screens/welcome_screen.h"
#include "app/screens/wide_shell.h"
#include "app/services/attachment_cache.h"
#include "app/services/capture_queue.h"
#include "app/services/libraries.h"
#include "app/services/location_capture.h"
#include "app/services/reminders.h"
#include "app/state/app_appearance.h"
#include "app/state/app_prefs.h"
#include "app/state/pinned_tags_store.h"
#include "app/state/workspace_controller.h"
#include "app/util/app_links.h"
#include "app/util/server_address.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/root_navigator.h"
#include "app/widgets/server_link_dialog.h"
#include "app/widgets/sign_in_banner.h"
#include "platform/key_value_store.h"
#include "platform/method_channel.h"

namespace {
// Runs `next` once `f` has finished, whatever its outcome, unless `context` has gone.
template <typename T, typename F>
void whenDone(QFuture<T> f, QObject* context, F next) {
  // The continuation takes the finished future instead of its value, so it also runs after a
  // failure. The caller has to read the result itself, inside a try block or through failureOf().
  f.then(context, [next = std::move(next)](QFuture<T> done) mutable { next(done); });
}

// The failure of a finished future, or null when it succeeded.
std::exception_ptr failureOf(QFuture<void>& f) {
  try {
    Futures::value(f);
    return nullptr;
  } catch (...) {
    // Held as a pointer so the same exception, whatever its type, can be set on another promise.
    return std::current_exception();
  }
}

bool succeeded(QFuture<void>& f) { return !failureOf(f); }
}  // namespace

Home::Home(Messenger* messenger, CorvelClient* client, std::shared_ptr<LocalStore> store, KeyValueStore& prefs,
           QWidget* parent)
    : QWidget(parent), _messenger(messenger), _client(client), _prefs(prefs) {
  setObjectName(QStringLiteral("home"));
  _workspace = new WorkspaceController(this);
  _layout = new QVBoxLayout(this);
  _layout->setContentsMargins(0, 0, 0, 0);
  _layout->setSpacing(0);
  _banner = new SignInBanner([this] { openSettings(); }, this);
  _banner->hide();
  _layout->addWidget(_banner);

  // Start, in this order.
  _store = std::move(store);
  // A configured client goes straight to the main window, even if the welcome was never seen.
  _showWelcome = !client->isConfigured() && !AppPrefs::welcomeSeen();
  Libraries::ensureSeeded(*client).onFailed(this, [] {});
  // Needs _workspace and _store, which are set above, and must come before rebuild(), which hands
  // the engine to the main window.
  attachEngine();
  Reminders& reminders = Reminders::instance();
  // The callback sits in an app-wide object, so it holds a guarded pointer and does nothing once
  // this home has gone.
  reminders.onOpenNote = [self = QPointer<Home>(this)](const QString& id) {
    if (self) self->openNoteById(id);
  };
  reminders.init().then(this, [this] {
    // Reading every task of a large library waits until the window has been painted.
    QTimer::singleShot(0, this, [this] { Reminders::instance().reconcile(_store); });
  });
  _lifecycle = new AppLifecycle(this);
  connect(_lifecycle, &AppLifecycle::stateChanged, this, &Home::didChangeAppLifecycleState);
  _engine->loadStatus();
  if (client->isConfigured()) {
    _sync->start();
    _engine->syncNow();
  }
  drainCaptureQueue();
  PinnedTagsStore::instance().syncFromServer(*client);
  // Links that arrive from here on are queued by handleLink() and answered later; none of them is
  // applied before the event loop runs the answer.
  installChannels();
  rebuild();
  // Once the home is in its window, where the notice shows.
  QMetaObject::invokeMethod(this, &Home::reportDamage, Qt::QueuedConnection);
}

Home::~Home() {
  // First, so that no lifecycle change calls into the engine or the stream while they are taken
  // down.
  delete _lifecycle;
  _lifecycle = nullptr;
  // The panes go before the objects they were given.
  delete _shell.data();
  delete _welcome.data();
  if (_engine) _engine->dispose();
  if (_sync) _sync->dispose();
  _workspace->dispose();
  // Whoever still waits for a queued link gets a finished future; the link itself is not applied.
  for (PendingLink& link : _links) link.promise->finish();
  _links.clear();
}

WideShell* Home::shell() const { return _shell.data(); }
WelcomeScreen* Home::welcome() const { return _welcome.data(); }

QString Home::databaseFile(const KeyValueStore& prefs) {
  const std::optional<CorvelLibrary> current = Libraries::current(prefs);
  return current ? current->dbFile() : QString::fromLatin1(LocalStore::kPrimaryDbFile);
}

// Makes the stream and the engine for whatever _store holds now, so the store must be set first.
// The stream comes before the engine because the engine is constructed with it. It runs at start
// and after each disposeEngine().
void Home::attachEngine() {
  _sync = new SyncService(_client, this);
  _engine = new SyncEngine(_client, _store, _sync, this);
  connect(_engine, &SyncEngine::storeChanged, _workspace, &WorkspaceController::bumpRevision);
  connect(_engine, &SyncEngine::notesUnreadable, this, [this](const QStringList& ids) {
    // The flag belongs to the home and not to the engine, so it survives a change of library. If
    // the first signal brings 3 ids, the notice counts 3 notes; later signals show nothing.
    if (std::exchange(_toldUnreadable, true)) return;
    if (NoticeArea* area = NoticeArea::of(this))
      area->showNotice(Notice::plain(
          ids.size() == 1 ? QStringLiteral("A note from the server could not be read and was skipped.")
                          : QStringLiteral("%1 notes from the server could not be read and were skipped.").arg(ids.size()),
          8000));
  });
  // After each finished sync the things that depend on the server or on the stored tasks are
  // brought up to date: pinned tags, reminders and appearance.
  connect(_engine, &SyncEngine::synced, this, [this] {
    if (!_client) return;
    PinnedTagsStore::instance().syncFromServer(*_client);
    Reminders::instance().reconcile(_store);
    AppAppearance::instance().pullFromDaemon(*_client);
  });
  connect(&_sync->unauthorized, &ObservableBase::changed, this, &Home::updateBanner);
  emit engineAttached();
}

// Requires a live engine and stream, and leaves both members null. The caller must run
// attachEngine() before control returns to the event loop, because the lifecycle and capture
// handlers use the members without a check.
void Home::disposeEngine() {
  _engine->dispose();
  _sync->dispose();
  disconnect(_engine, nullptr, this, nullptr);
  disconnect(&_sync->unauthorized, nullptr, this, nullptr);
  // A screen pushed over the home route (the settings that switched the library) may still
  // hold the old engine: disposed, it stays allocated until the home route goes.
  _engine = nullptr;
  _sync = nullptr;
}

void Home::rebuild() {
  // Every screen receives the store and engine that are open now.
  delete _shell.data();
  delete _welcome.data();
  if (_showWelcome) {
    _welcome = new WelcomeScreen(
        _client, _store, [this] { onConfigChanged(); },
        [self = QPointer<Home>(this)] {
          // After the welcome's own click has returned: the rebuild deletes the welcome.
          QMetaObject::invokeMethod(
              self,
              [self] {
                // A second request queued before the first has run finds the flag already down and
                // does not rebuild again.
                if (!self || !self->_showWelcome) return;
                self->_showWelcome = false;
                self->rebuild();
                self->_workspace->bumpRevision();
              },
              Qt::QueuedConnection);
        },
        this);
    _welcome->setContentsMargins(0, RootNavigator::kTopInset, 0, 0);
    // The stretch gives the screen all the height that the banner leaves; the main window below is
    // added the same way.
    _layout->addWidget(_welcome, 1);
    _welcome->setFocus(Qt::OtherFocusReason);
  } else {
    _shell = new WideShell(_messenger, _client, _store, _engine, _workspace, [this] { onConfigChanged(); }, this);
    _layout->addWidget(_shell, 1);
  }
  updateBanner();
}

void Home::updateBanner() {
  // It stands above the main window only, until a restart of the stream clears it.
  _banner->refreshColors();
  // The stream is null between disposeEngine() and attachEngine(), hence the check before its
  // value is read.
  _banner->setVisible(!_showWelcome && _sync && _sync->unauthorized.value());
}

void Home::hideWelcome() {
  if (!_showWelcome) return;
  _showWelcome = false;
  rebuild();
}

void Home::onConfigChanged() {
  // Never from inside the screen that asks: the reload may replace that screen.
  QMetaObject::invokeMethod(this, [this] { reloadAfterConfig(); }, Qt::QueuedConnection);
}

// Brings the home in line with the saved configuration. If the registry's current library lives in
// another file, the store, engine and panes are replaced; otherwise they stay and only the stream
// is restarted. The future fails only when the other file cannot be opened.
QFuture<void> Home::reloadAfterConfig() {
  if (!_client) return Futures::ready();
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  // Whether the seeding worked is not looked at; the file is chosen from what the registry holds
  // afterwards.
  whenDone(Libraries::ensureSeeded(*_client), this, [this, promise](QFuture<void>) {
    const QString file = databaseFile(_prefs);
    // With "corvel.db" open and "work.db" as the current library the names differ and the whole
    // block runs. A new token for the same library skips it, and the engine and panes stay.
    if (!_store || file != _store->dbFile()) {
      // The panes go first, while their store is still open: an edit not yet saved is
      // written to the library it belongs to.
      delete _shell.data();
      delete _welcome.data();
      std::shared_ptr<LocalStore> next;
      try {
        next = LocalStore::open(file);
      } catch (...) {
        // The old store and engine have not been touched yet, so the panes are simply made again
        // on them. The caller gets the error through the future.
        rebuild();
        promise->setException(std::current_exception());
        promise->finish();
        return;
      }
      // Only after the new file has opened, so that a failure above still finds a working engine.
      disposeEngine();
      _store = std::move(next);
      // The order matters: the engine is constructed with the new _store, and the panes made by
      // rebuild() receive both.
      attachEngine();
      rebuild();
      reportDamage();
      Reminders::instance().reconcile(_store);
    }
    _engine->loadStatus();
    AttachmentCache& cache = AttachmentCache::instance();
    cache.setDaemonBase(_client->baseUrl());
    cache.setToken(_client->token());
    // Without a server there is nothing to stream or pull. The stream stops, the views are told to
    // read the store again, and the reload ends here.
    if (!_client->isConfigured()) {
      _sync->stop();
      _workspace->bumpRevision();
      promise->finish();
      return;
    }
    _sync->restart();
    _engine->syncNow();
    // The reload counts as finished only after the appearance has been asked for, but a failure of
    // that request does not fail it.
    whenDone(AppAppearance::instance().pullFromDaemon(*_client), this, [this, promise](QFuture<void>) {
      _workspace->bumpRevision();
      promise->finish();
    });
  });
  return promise->future();
}

void Home::reportDamage() {
  if (!_store || !_store->damage()) return;
  const DatabaseDamage& damage = *_store->damage();
  Notice notice;
  // An empty path means that no copy could be kept. Otherwise only the file name is shown:
  // "/data/x.db" appears as "x.db".
  notice.text = damage.copy.isEmpty()
                    ? QStringLiteral("This library's database is damaged, and no copy of it could be kept.")
                    : QStringLiteral("This library's database is damaged. A copy was kept as %1.")
                          .arg(QFileInfo(damage.copy).fileName());
  notice.durationMs = 0;
  // The action refills the library from the server, so it is offered only when a server is
  // configured.
  if (_client && _client->isConfigured()) {
    notice.actionLabel = QStringLiteral("Rebuild from server");
    notice.action = [self = QPointer<Home>(this)] {
      if (self) self->rebuildFromServer();
    };
  }
  if (NoticeArea* area = NoticeArea::of(this)) area->showNotice(notice);
}

void Home::rebuildFromServer() {
  // Checked again because the notice may be clicked long after it was shown, when the connection
  // may have changed.
  if (!_client || !_client->isConfigured() || !_store) return;
  const QString file = _store->dbFile();
  // The panes go first, while their store is still open.
  delete _shell.data();
  delete _welcome.data();
  // Unlike a change of library, the engine must go before the new store is opened: it works on the
  // very file that is deleted next.
  disposeEngine();
  std::shared_ptr<LocalStore> next;
  try {
    LocalStore::deleteDatabaseFile(file);
    next = LocalStore::open(file);
  } catch (const std::exception& e) {
    qWarning() << "store: rebuilding" << file << "failed:" << e.what();
  }
  // If the file could not be replaced, the old store object stays. The engine and panes are still
  // made again, so no member is left null, and isOpen() decides below whether to go on.
  if (next) _store = std::move(next);
  attachEngine();
  rebuild();
  if (!_store->isOpen()) {
    if (NoticeArea* area = NoticeArea::of(this))
      area->showNotice(Notice::plain(QStringLiteral("The library's database could not be made anew.")));
    return;
  }
  _engine->loadStatus();
  _sync->restart();
  _engine->syncNow();
  Reminders::instance().reconcile(_store);
  _workspace->bumpRevision();
}

void Home::openNoteById(const QString& id) {
  // Screens pushed over the home would cover the note, so they are closed before it is selected.
  if (RootNavigator* nav = RootNavigator::of(this)) nav->popToFirst();
  _workspace->selectNote(id);
}

void Home::openSettings() {
  RootNavigator* nav = RootNavigator::of(this);
  if (!nav) return;
  nav->push(new SettingsScreen(_client, _engine, [self = QPointer<Home>(this)] {
    if (self) self->onConfigChanged();
  }));
}

void Home::didChangeAppLifecycleState(AppLifecycleState state) {
  switch (state) {
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused:
      _sync->pause();
      break;
    case AppLifecycleState::resumed:
      _sync->resume();
      // This only starts the drain, so the sync below may run before the captured notes are in the
      // store. The drain asks for another sync itself when it has processed any.
      drainCaptureQueue();
      if (_client && _client->isConfigured()) {
        _engine->syncNow();
        AppAppearance::instance().pullFromDaemon(*_client);
      }
      Reminders::instance().reconcile(_store);
      warmLocationCache();
      break;
    // Neither state touches the stream: it is paused only when hidden or paused, and picked up
    // again on resume.
    case AppLifecycleState::inactive:
    case AppLifecycleState::detached:
      break;
  }
}

// Opens the queue, drains it into notes, then refreshes the views if anything was processed. Its
// future finishes without an error in each of these cases, so callers may ignore it.
QFuture<void> Home::drainCaptureQueue() {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  // Every failure is dropped: the queue keeps what it could not turn into notes.
  whenDone(CaptureQueue::open(), this, [this, promise](QFuture<std::optional<CaptureQueue>> opened) {
    std::optional<CaptureQueue> queue;
    try {
      queue = Futures::value(opened);
    } catch (...) {
    }
    // An open that failed and one that gave no queue look the same here: there is nothing to
    // drain.
    if (!queue || !_client) {
      promise->finish();
      return;
    }
    // Read once, so that the drain and the decision to sync afterwards rest on the same answer.
    const bool configured = _client->isConfigured();
    whenDone(queue->drain(configured, CaptureQueue::pushWith(*_client), _store, CaptureQueue::uploadWith(*_client)),
             this, [this, promise, configured](QFuture<int> drained) {
               // Stays 0 when the drain failed, which skips the refresh and the sync.
               int processed = 0;
               try {
                 processed = Futures::value(drained);
               } catch (...) {
               }
               if (processed > 0) {
                 _workspace->bumpRevision();
                 if (configured) _engine->syncNow();
               }
               promise->finish();
             });
  });
  return promise->future();
}

// Commands that lead to a note or to the search first close the screens above the home. The column
// and focus commands act on the workspace and leave pushed screens where they are.
void Home::handleMenuCommand(const QString& method) {
  RootNavigator* nav = RootNavigator::of(this);
  auto popToFirst = [nav] {
    if (nav) nav->popToFirst();
  };
  if (method == QLatin1String("newNote")) {
    popToFirst();
    _workspace->composeNew();
  } else if (method == QLatin1String("newTask")) {
    popToFirst();
    _workspace->composeNew({.status = QStringLiteral("todo"), .initialBody = std::nullopt, .extraTags = {}});
  } else if (method == QLatin1String("openSettings")) {
    openSettings();
  } else if (method == QLatin1String("focusSearch")) {
    popToFirst();
    _workspace->focusSearch();
  } else if (method == QLatin1String("toggleTags")) {
    _workspace->toggleTagsColumn();
  } else if (method == QLatin1String("toggleNotes")) {
    _workspace->toggleNotesColumn();
  } else if (method == QLatin1String("focusNote")) {
    _workspace->enterFocusMode();
  }
}

void Home::installChannels() {
  // Both handlers stay installed for the life of the process; once the home route has
  // gone they ignore what comes.
  const QPointer<Home> self(this);
  MethodChannel(_messenger, QStringLiteral("corvel/menu"))
      .setMethodCallHandler([self](const MethodCall& call, MethodChannel::ResultCallback respond) {
        if (self) self->handleMenuCommand(call.method);
        respond(MethodResult::noValue());
      });
  MethodChannel(_messenger, QStringLiteral("corvel/links"))
      .setMethodCallHandler([self](const MethodCall& call, MethodChannel::ResultCallback respond) {
        // Anything but an "open" call with a string gets an empty answer at once and never enters
        // the queue.
        if (!self || call.method != QLatin1String("open") || !call.args.isString()) {
          respond(MethodResult::noValue());
          return;
        }
        whenDone(self->handleLink(call.args.toString()), self.data(), [respond](QFuture<void> f) {
          if (succeeded(f)) respond(MethodResult::noValue());
          else respond(MethodResult::error(QStringLiteral("link"), QStringLiteral("The link could not be applied.")));
        });
      });
  // Only after the handler is in place, so that a link sent once the other side knows the app is
  // ready finds a receiver.
  fetchQueuedLinks(1);
}

// Asks the platform for the links it collected before the app could take them. An error, an answer
// that is not a list, or a link that failed leads to another try; null or an empty list ends it.
void Home::fetchQueuedLinks(int attempt) {
  const QPointer<Home> self(this);
  auto retry = [self, attempt] {
    // Attempts count from 1. With kReadyAttempts at 20 and 100 ms between them, the twentieth try
    // is the last, after 19 pauses or about 1.9 s of waiting, plus the time the answers and links
    // take.
    if (!self || attempt >= kReadyAttempts) return;
    QTimer::singleShot(kReadyRetryMs, self, [self, attempt] {
      if (self) self->fetchQueuedLinks(attempt + 1);
    });
  };
  MethodChannel(_messenger, QStringLiteral("corvel/links"))
      .invokeMethod(QStringLiteral("ready"), QCborValue(), [self, retry](const MethodResult& answer) {
        if (!self) return;
        if (!answer.isValue()) return retry();
        const QCborValue value = answer.result();
        if (value.isNull() || value.isUndefined()) return;
        if (!value.isArray()) return retry();
        QList<QFuture<void>> handled;
        for (const QCborValue& item : value.toArray())
          handled << self->handleLink(item.isString() ? item.toString() : item.toVariant().toString());
        if (handled.isEmpty()) return;
        // Every link of the answer is handled, in order; a failed one asks again.
        QtFuture::whenAll(handled.begin(), handled.end())
            .then(self.data(), [retry](const QList<QFuture<void>>& results) {
              for (QFuture<void> f : results)
                if (!succeeded(f)) return retry();
            });
      });
}

// Adds the link to the queue and starts the queue if it is idle. If A and B arrive together, A
// starts at once and B waits; the end of A takes B from the front. The future belongs to this one
// link.
QFuture<void> Home::handleLink(const QString& link) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  _links.push_back({link, promise});
  if (!_handlingLink) handleNextLink();
  return promise->future();
}

void Home::handleNextLink() {
  if (_links.empty()) {
    _handlingLink = false;
    return;
  }
  _handlingLink = true;
  // A copy, because pop_front() destroys the element while its text and promise are still needed.
  PendingLink next = _links.front();
  _links.pop_front();
  // One link at a time, in arrival order: two pairing links never interleave their writes.
  whenDone(applyLink(next.text), this, [this, next](QFuture<void> f) {
    try {
      Futures::value(f);
    } catch (...) {
      // The failure goes to this link's caller only; the queue carries on with the next link.
      next.promise->setException(std::current_exception());
    }
    next.promise->finish();
    // Emitted before the next link starts, so the signals come in the order of arrival.
    emit linkHandled(next.text);
    handleNextLink();
  });
}

// Tries each kind of link in turn. A pairing link that cannot be parsed gets a notice, and an
// unknown link is ignored; both count as handled, so fetchQueuedLinks() does not ask for them
// again.
QFuture<void> Home::applyLink(const QString& link) {
  if (const std::optional<PairResult> pair = parsePairLink(link)) return applyPairLink(pair->host, pair->token);
  if (isPairLink(link)) {
    if (NoticeArea* area = NoticeArea::of(this))
      area->showNotice(Notice::plain(QStringLiteral("This pairing link cannot be used: it needs an http or https server address and a token.")));
    return Futures::ready();
  }
  if (const std::optional<ClaimLink> claim = parseClaimLink(link))
    return applyClaimLink(claim->email, claim->code, claim->account);
  if (const std::optional<QString> id = noteLinkId(link)) return applyNoteLink(*id);
  return Futures::ready();
}

void Home::whenConfirmed(const ServerLinkPrompt& prompt, const std::shared_ptr<QPromise<void>>& done,
                         std::function<void()> apply) {
  const QPointer<Home> self(this);
  confirmServerLink(this, prompt, [self, done, apply = std::move(apply)](bool confirmed) {
    // Refusing changes nothing, not even the welcome.
    if (!confirmed || !self || !self->_client) {
      done->finish();
      return;
    }
    // From here the callback must finish the promise itself. It can use the client directly, since
    // both the home and the client were just found alive.
    apply();
  });
}

// Saves the server in the client and then in the registry, after the user agrees. Either failure
// fails the future and leaves the welcome up; a refusal finishes it without an error.
QFuture<void> Home::applyPairLink(const QString& host, const QString& token) {
  ServerLinkPrompt prompt;
  prompt.title = QStringLiteral("Connect to this server?");
  prompt.address = ServerAddress::displayOrigin(host);
  prompt.asciiAddress = ServerAddress::asciiOrigin(host);
  prompt.detail = QStringLiteral("A pairing link asks to connect this device to the server above. "
                                 "Connect only if you opened this link yourself.");
  prompt.confirmLabel = QStringLiteral("Connect");
  prompt.insecure = ServerAddress::sendsInTheClear(host);
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  auto fail = [promise](std::exception_ptr error) {
    promise->setException(error);
    promise->finish();
  };
  whenConfirmed(prompt, promise, [this, host, token, promise, fail] {
    whenDone(_client->saveConfig(host, token), this, [this, host, token, promise, fail](QFuture<void> saved) {
      // A failed save stops here, so the registry never records a server that the client could not
      // store.
      if (std::exception_ptr error = failureOf(saved)) return fail(error);
      whenDone(Libraries::upsert(host, token), this, [this, promise, fail](QFuture<void> recorded) {
        if (std::exception_ptr error = failureOf(recorded)) return fail(error);
        AppPrefs::setWelcomeSeen();
        hideWelcome();
        onConfigChanged();
        // The reload is only queued at this point; the link counts as handled without waiting for
        // it.
        promise->finish();
      });
    });
  });
  return promise->future();
}

// Exchanges the code for a server address and token, then saves them as a pairing does. Unlike a
// pairing, its future does not report failures: each outcome after the confirmation ends in
// settle().
QFuture<void> Home::applyClaimLink(const QString& email, const QString& code, const QString& account) {
  if (!_client) return Futures::ready();
  const QString cloud = _client->cloud().baseUrl();
  ServerLinkPrompt prompt;
  prompt.title = QStringLiteral("Claim this library?");
  prompt.address = ServerAddress::displayOrigin(cloud);
  prompt.detail = (account.isEmpty() ? QStringLiteral("A claim link asks to connect this device to the library "
                                                      "prepared for %1 on the cloud service above.")
                                           .arg(email)
                                     : QStringLiteral("A claim link asks to connect this device to the library "
                                                      "\"%1\" prepared for %2 on the cloud service above.")
                                           .arg(account, email)) +
                  QStringLiteral(" Claim it only if you opened this link yourself.");
  prompt.confirmLabel = QStringLiteral("Claim");
  prompt.insecure = ServerAddress::sendsInTheClear(cloud);
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  // In every case but a refusal of the dialog: the welcome is done, the configuration reloads.
  auto settle = [this, promise] {
    AppPrefs::setWelcomeSeen();
    hideWelcome();
    onConfigChanged();
    promise->finish();
  };
  whenConfirmed(prompt, promise, [this, email, code, account, settle] {
    // A refused claim, a network error or an answer of the wrong shape is dropped.
    whenDone(_client->claimCloud(account, code, email), this, [this, settle](QFuture<Json> claimed) {
      Json answer;
      try {
        answer = Futures::value(claimed);
      } catch (...) {
        return settle();
      }
      auto text = [&answer](const char* key) {
        // An answer that is not an object, or lacks the key, gives an empty string. Trimming makes
        // a value of blanks count as missing too, so a token of "  " is dropped below.
        return answer.is_object() ? json_fields::optText(answer, key).value_or(QString()).trimmed() : QString();
      };
      const QString url = text("url");
      const QString token = text("token");
      const QString address = text("address");
      if (url.isEmpty() || token.isEmpty()) return settle();
      whenDone(_client->saveConfig(url, token), this, [this, url, token, address, settle](QFuture<void> saved) {
        if (!succeeded(saved)) return settle();
        // The address becomes the library's label; without one, no label is passed on.
        const std::optional<QString> label = address.isEmpty() ? std::nullopt : std::optional<QString>(address);
        // The client is already configured here, so the claim settles whether or not the registry
        // entry was written.
        whenDone(Libraries::upsert(url, token, label), this, [settle](QFuture<void>) { settle(); });
      });
    });
  });
  return promise->future();
}

QFuture<void> Home::applyNoteLink(const QString& id) {
  // hideWelcome() rebuilds at once, so the main window exists before the note is selected. No
  // confirmation is asked, as the link leaves the connection unchanged.
  if (_showWelcome) {
    AppPrefs::setWelcomeSeen();
    hideWelcome();
  }
  openNoteById(id);
  return Futures::ready();
}
