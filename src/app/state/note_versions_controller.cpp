/*
 * Reads and restores a note's versions through the client, and pushes the note's unsynced change
 * through the sync engine. load and restore each send one request and turn its answer or failure
 * into a callback value. pushNoteEdit hands over to pushStep, which repeats itself until the store
 * no longer lists the note as dirty or its runs are spent. restore does not look at the store, so
 * a caller that wants the local change on the server first waits for pushNoteEdit.
 */
#include "app/state/note_versions_controller.h"

#include <QTimer>

#include "app/api/corvel_client.h"
#include "app/api/sync_engine.h"
#include "app/api/unauthorized.h"
#include "app/data/local_store.h"
#include "app/util/futures.h"

namespace {

bool noteIsDirty(LocalStore& store, const QString& noteId) {
  for (const Json& payload : store.dirtyNotePayloads())
    if (ApiJson::stringMember(payload, "id") == noteId) return true;
  return false;
}

// One push of a note's local change: the runs still allowed and the answer it waits for.
struct PushAttempt {
  QPointer<SyncEngine> engine;
  std::shared_ptr<LocalStore> store;
  QString noteId;
  std::function<void(bool)> done;
  int runsLeft = 2;
};

// Each call reads the store afresh, then answers or arranges the next call. With runsLeft at 2 and
// a note that stays dirty, two runs bring it to 0 and the third call answers false; waiting for
// another run costs nothing.
void pushStep(const std::shared_ptr<PushAttempt>& attempt) {
  // Stays true when the store throws, so an unreadable store counts as unpushed; a null store
  // counts as clean.
  bool dirty = true;
  try {
    dirty = attempt->store && noteIsDirty(*attempt->store, attempt->noteId);
  } catch (const std::exception&) {
  }
  if (!dirty) return attempt->done(true);
  SyncEngine* engine = attempt->engine;
  if (!engine || attempt->runsLeft <= 0) return attempt->done(false);
  // A run under way may have read the rows before this change was written: its end comes
  // first, then a run of our own.
  if (engine->isBusy()) {
    // The handler must disconnect itself, but its connection exists only after connect returns, so
    // both share this holder.
    auto waiting = std::make_shared<QMetaObject::Connection>();
    *waiting =
        QObject::connect(&engine->syncing, &ObservableBase::changed, engine, [attempt, engine, waiting] {
          if (engine->isBusy()) return;
          QObject::disconnect(*waiting);
          // The next step starts from the event loop, outside the engine's own change
          // notification.
          QTimer::singleShot(0, engine, [attempt] { pushStep(attempt); });
        });
    return;
  }
  --attempt->runsLeft;
  Futures::then(engine->syncNow(), engine, [attempt] { pushStep(attempt); });
}

}  // namespace

NoteVersionsController::NoteVersionsController(CorvelClient* client, SyncEngine* engine,
                                               std::shared_ptr<LocalStore> store, QString noteId,
                                               QObject* parent)
    : QObject(parent),
      _client(client),
      _engine(engine),
      _store(std::move(store)),
      _noteId(std::move(noteId)) {}

void NoteVersionsController::load(std::function<void(QList<NoteVersion>, std::optional<QString>)> done) {
  const QString failed = QStringLiteral("Could not load version history.");
  if (!_client) return done({}, failed);
  Futures::then(_client->listVersions(_noteId), this, [done, failed](QFuture<QList<NoteVersion>> f) {
    try {
      done(f.result(), std::nullopt);
    } catch (const Unauthorized&) {
      done({}, QStringLiteral("Unauthorized — check your token in Settings."));
    } catch (...) {
      done({}, failed);
    }
  });
}

void NoteVersionsController::restore(qint64 number, std::function<void(std::optional<QString>)> done) {
  if (!_client) return done(std::nullopt);
  QPointer<NoteVersionsController> self(this);
  Futures::then(_client->restoreVersion(_noteId, number), this, [self, done](QFuture<Note> f) {
    QString body;
    try {
      // A note without a body gives an empty string, which the caller can tell from the empty
      // optional of a failure.
      body = f.result().body.value_or(QString());
    } catch (...) {
      return done(std::nullopt);
    }
    if (self->_engine) self->_engine->syncNow();
    done(body);
  });
}

void NoteVersionsController::pushNoteEdit(std::function<void(bool)> done) {
  pushStep(std::make_shared<PushAttempt>(PushAttempt{_engine, _store, _noteId, std::move(done), 2}));
}
