/*
 * Owns what belongs to the open library: its local store, the workspace, and a sync service with
 * the engine that runs on it. start() attaches the first engine, reloadAfterConfig() moves to
 * another database file when the current library has changed, and rebuildFromServer() replaces the
 * file with a fresh one. A change of store goes through disposeEngine() and attachEngine(),
 * between libraryChanging() and libraryReady(), so that listeners can let go of the old objects
 * and pick up the new ones. Slow steps are chained as futures with the session as their context.
 */
#include "app/state/library_session.h"

#include <sqlite3.h>

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QStorageInfo>
#include <QTimer>

#include "app/api/corvel_client.h"
#include "app/api/sync_engine.h"
#include "app/api/sync_service.h"
#include "app/data/local_store.h"
#include "app/data/store_error.h"
#include "app/services/attachment_cache.h"
#include "app/services/capture_queue.h"
#include "app/services/libraries.h"
#include "app/services/location_capture.h"
#include "app/services/reminders.h"
#include "app/state/app_appearance.h"
#include "app/state/pinned_tags_store.h"
#include "app/state/workspace_controller.h"
#include "app/util/futures.h"
#include "platform/key_value_store.h"

namespace {

LibrarySession::OpenFailure openFailureOf(const QString& path, int sqliteCode) {
  using Failure = LibrarySession::OpenFailure;
  const QFileInfo file(path);
  // A folder or another special entry under the database's name is no matter of SQLite codes, so
  // it is settled before they are looked at.
  if (file.exists() && !file.isFile()) return Failure::unopenable;
  // Extended SQLite codes keep the primary code in the low byte: 778, SQLITE_IOERR_WRITE, masks to
  // 10, SQLITE_IOERR.
  switch (sqliteCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Failure::locked;
    case SQLITE_FULL:
      return Failure::diskFull;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return Failure::damaged;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: {
      // A full disk often shows as a failed write of the log or of its shared memory.
      const QStorageInfo disk(file.absolutePath());
      // Less than 1 MiB free counts as full; when the disk cannot be examined the failure stays
      // unopenable.
      if (disk.isValid() && disk.bytesAvailable() < 1024 * 1024) return Failure::diskFull;
      return Failure::unopenable;
    }
    default:
      return Failure::unopenable;
  }
}

// Runs `next` once `f` has finished, whatever its outcome, unless `context` has gone.
template <typename T, typename F>
void whenDone(QFuture<T> f, QObject* context, F next) {
  // The continuation takes the future itself and not its value, so it also runs after a failure;
  // `next` meets the exception only when it asks for the value.
  Futures::then(f, context, [next = std::move(next)](QFuture<T> done) mutable { next(done); });
}
}  // namespace

LibrarySession::LibrarySession(CorvelClient* client, std::shared_ptr<LocalStore> store, KeyValueStore& prefs,
                               QObject* parent)
    : QObject(parent), _client(client), _prefs(prefs), _store(std::move(store)) {
  _workspace = new WorkspaceController(this);
}

LibrarySession::~LibrarySession() {
  // The engine works through the sync service, so it is disposed first.
  if (_engine) _engine->dispose();
  if (_sync) _sync->dispose();
  _workspace->dispose();
}

CorvelClient* LibrarySession::client() const { return _client.data(); }

QString LibrarySession::databaseFile(const KeyValueStore& prefs) {
  const std::optional<CorvelLibrary> current = Libraries::current(prefs);
  return current ? current->dbFile() : QString::fromLatin1(LocalStore::kPrimaryDbFile);
}

QFuture<CorvelClient*> LibrarySession::makeClient(KeyValueStore* prefs, SecretStore* secrets, QObject* parent) {
  return CorvelClient::create(prefs, secrets, parent);
}

std::shared_ptr<LocalStore> LibrarySession::openStore(const QString& file, bool inPlaceOfDamaged) {
  try {
    return inPlaceOfDamaged ? LocalStore::openInPlaceOfDamaged(file) : LocalStore::open(file);
  } catch (const StoreError& error) {
    QString folder;
    try {
      // Finding the folder may fail with the same error type, and then the OpenError carries an
      // empty folder and the message of the first failure.
      folder = LocalStore::documentsDirectory();
    } catch (const StoreError&) {
      throw OpenError(error.what(), OpenFailure::unopenable, QString());
    }
    throw OpenError(error.what(), openFailureOf(QDir(folder).filePath(file), error.sqliteCode()), folder);
  }
}

void LibrarySession::startAttachmentCache(const CorvelClient& client) {
  AttachmentCache::instance().start(client.baseUrl(), client.token());
}

bool LibrarySession::serverConfigured() const { return _client && _client->isConfigured(); }

bool LibrarySession::unauthorized() const { return _sync && _sync->unauthorized.value(); }

bool LibrarySession::noteInTrash(const QString& id) const {
  return _store && _store->isOpen() && _store->isNoteDeleted(id);
}

UnsavedNotes::Restored LibrarySession::restoreUnsaved() {
  if (!_store) return {};
  const UnsavedNotes::Restored restored = UnsavedNotes::restore(*_store);
  // With nothing restored there is no new content to show or to push, so the revision and the
  // engine are left alone.
  if (restored.intoNotes + restored.asNewNotes == 0) return restored;
  _workspace->bumpRevision();
  if (_engine) _engine->kickAfterLocalWrite();
  return restored;
}

std::optional<LibrarySession::Damage> LibrarySession::damage() const {
  if (!_store || !_store->damage()) return std::nullopt;
  return Damage{.copy = _store->damage()->copy, .replaced = _store->damage()->replaced};
}

void LibrarySession::whenDamageChecked(QObject* context, std::function<void()> done) const {
  if (_store) _store->whenDamageChecked(context, std::move(done));
}

void LibrarySession::start(std::function<void(const QString& id)> openNote) {
  // A failed seeding is dropped here; databaseFile() falls back to the primary file while the
  // registry has no current library.
  Futures::onFailed(Libraries::ensureSeeded(*_client), this, [] {});
  attachEngine();
  Reminders& reminders = Reminders::instance();
  reminders.onOpenNote = std::move(openNote);
  Futures::then(reminders.init(), this, [this] {
    // Reading every task of a large library waits until the window has been painted.
    QTimer::singleShot(0, this, [this] { Reminders::instance().reconcile(_store); });
  });
  _engine->loadStatus();
  if (_client->isConfigured()) {
    _sync->start();
    _engine->syncNow();
  }
  drainCaptureQueue();
  PinnedTagsStore::instance().syncFromServer(*_client);
}

void LibrarySession::attachEngine() {
  // The sync service comes first because the engine is built on it, and _store must already be the
  // one to sync.
  _sync = new SyncService(_client, this);
  _engine = new SyncEngine(_client, _store, _sync, this);
  // Whatever a run wrote is shown, also when the run fails later.
  connect(_engine, &SyncEngine::storeChanged, _workspace, &WorkspaceController::bumpRevision);
  connect(_engine, &SyncEngine::notesUnreadable, this, &LibrarySession::notesUnreadable);
  connect(_engine, &SyncEngine::synced, this, [this] {
    if (!_client) return;
    PinnedTagsStore::instance().syncFromServer(*_client);
    Reminders::instance().reconcile(_store);
    AppAppearance::instance().pullFromDaemon(*_client);
  });
  connect(&_sync->unauthorized, &ObservableBase::changed, this, &LibrarySession::unauthorizedChanged);
  // Sent after the wiring, so that listeners find both objects in place.
  emit engineAttached();
}

// Both pointers are null afterwards, and pause() and resume() use them unchecked, so the caller
// attaches a new engine before it returns to the event loop.
void LibrarySession::disposeEngine() {
  _engine->dispose();
  _sync->dispose();
  // Keeps a late signal of the old pair from being taken for news of the new library.
  disconnect(_engine, nullptr, this, nullptr);
  disconnect(&_sync->unauthorized, nullptr, this, nullptr);
  // A screen pushed over the window (the settings that switched the library) may still
  // hold the old engine: disposed, it stays allocated until the session goes.
  _engine = nullptr;
  _sync = nullptr;
}

QFuture<void> LibrarySession::reloadAfterConfig() {
  if (!_client) return Futures::ready();
  // Shared because a QPromise cannot be copied, while the nested continuations all need it.
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  whenDone(Libraries::ensureSeeded(*_client), this, [this, promise](QFuture<void>) {
    const QString file = databaseFile(_prefs);
    // A store whose file was deleted (its library removed) is closed: open the file anew.
    if (!_store || file != _store->dbFile() || !_store->isOpen()) {
      emit libraryChanging();
      std::shared_ptr<LocalStore> next;
      try {
        // The new store is opened before anything old is taken down, so a failure leaves the
        // previous store and engine in use. libraryReady() is still sent, to close the
        // libraryChanging() above.
        next = LocalStore::open(file);
      } catch (...) {
        emit libraryReady();
        promise->setException(std::current_exception());
        promise->finish();
        return;
      }
      disposeEngine();
      _store = std::move(next);
      attachEngine();
      emit libraryReady();
      Reminders::instance().reconcile(_store);
    }
    _engine->loadStatus();
    // Done even when the same file stays open, since the address or the token may have changed
    // alone.
    AttachmentCache& cache = AttachmentCache::instance();
    cache.setDaemonBase(_client->baseUrl());
    cache.setToken(_client->token());
    if (!_client->isConfigured()) {
      _sync->stop();
      _workspace->bumpRevision();
      promise->finish();
      return;
    }
    _sync->restart();
    _engine->syncNow();
    // The returned future waits for the appearance and finishes even if fetching it fails.
    whenDone(AppAppearance::instance().pullFromDaemon(*_client), this, [this, promise](QFuture<void>) {
      _workspace->bumpRevision();
      promise->finish();
    });
  });
  return promise->future();
}

QFuture<void> LibrarySession::drainCaptureQueue() {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  // Every failure is dropped: the queue keeps what it could not turn into notes.
  whenDone(CaptureQueue::open(), this, [this, promise](QFuture<std::optional<CaptureQueue>> opened) {
    std::optional<CaptureQueue> queue;
    try {
      queue = Futures::value(opened);
    } catch (...) {
    }
    if (!queue || !_client) {
      promise->finish();
      return;
    }
    // Read once, so that the drain and the sync after it act on the same answer.
    const bool configured = _client->isConfigured();
    whenDone(queue->drain(configured, CaptureQueue::pushWith(*_client), _store, CaptureQueue::uploadWith(*_client)),
             this, [this, promise, configured](QFuture<int> drained) {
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

bool LibrarySession::rebuildFromServer() {
  if (!_client || !_client->isConfigured() || !_store) return false;
  const QString file = _store->dbFile();
  emit libraryChanging();
  // Nothing may write the file while it goes.
  _engine->stopMerges();
  disposeEngine();
  std::shared_ptr<LocalStore> next;
  try {
    LocalStore::deleteDatabaseFile(file);
    next = LocalStore::open(file);
  } catch (const std::exception& e) {
    qWarning() << "store: rebuilding" << file << "failed:" << e.what();
  }
  // If deleting or opening failed, the old store object stays and still gets an engine, so the
  // pointers are set again. Whether the rebuild goes on then depends on that store being open.
  if (next) _store = std::move(next);
  attachEngine();
  emit libraryReady();
  if (!_store->isOpen()) return false;
  _engine->loadStatus();
  _sync->restart();
  _engine->syncNow();
  Reminders::instance().reconcile(_store);
  _workspace->bumpRevision();
  return true;
}

void LibrarySession::pause() { _sync->pause(); }

void LibrarySession::resume() {
  _sync->resume();
  // The drain runs on by itself and starts another sync when it has processed captures with a
  // server configured, so the sync below need not wait for it.
  drainCaptureQueue();
  if (_client && _client->isConfigured()) {
    _engine->syncNow();
    AppAppearance::instance().pullFromDaemon(*_client);
  }
  Reminders::instance().reconcile(_store);
  warmLocationCache();
}
