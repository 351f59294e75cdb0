/*
 * Merges the device's deleted notes and the server's trash into one list, and restores or purges a
 * note on the side it lies. The ids in _localIds, filled by load, decide that side, so a device
 * note takes the local path only after a load has listed it. Failed operations load the list again
 * before they give their notice and finish their future.
 */
#include "app/state/note_trash.h"

#include "app/api/corvel_client.h"
#include "app/util/futures.h"
#include "app/api/sync_engine.h"
#include "app/data/local_store.h"
#include "app/state/workspace_controller.h"

NoteTrash::NoteTrash(CorvelClient* client, std::shared_ptr<LocalStore> store, WorkspaceController* workspace,
                     SyncEngine* engine, QObject* parent)
    : QObject(parent), _client(client), _store(std::move(store)), _ws(workspace), _engine(engine) {}

QList<Note> NoteTrash::localNotes() {
  if (!_store) return {};
  try {
    return _store->listDeletedNotes();
  } catch (const std::exception&) {
    // A store that cannot be read counts as an empty trash, so load still goes on to the server's
    // part.
    return {};
  }
}

QFuture<void> NoteTrash::load() {
  if (_disposed) return Futures::ready();
  // If a second load starts while the first waits, _serial is 2 and the answer carrying 1 is
  // dropped; the second one then clears _loading.
  const int serial = ++_serial;
  _notes = localNotes();
  _localIds.clear();
  for (const Note& n : _notes) _localIds.insert(n.id);
  if (!_client || !_client->isConfigured()) {
    _loading = false;
    emit changed();
    return Futures::ready();
  }
  _loading = true;
  // The device's notes are shown now, before the server answers.
  emit changed();
  return Futures::then(_client->listTrash(), this, [this, serial](QFuture<QList<Note>> f) {
    if (_disposed || serial != _serial) return;
    try {
      // A note in both lies on the device: its deletion is on its way.
      for (const Note& n : Futures::value(f))
        if (!_localIds.contains(n.id)) _notes.append(n);
    } catch (const std::exception&) {
      // A server that cannot be reached shows the device's part alone, without an error.
    }
    // Reached after a failed answer too, so the loading flag does not stay set.
    _loading = false;
    emit changed();
  });
}

void NoteTrash::remove(const Note& note) {
  if (_disposed) return;
  const qsizetype before = _notes.size();
  // _localIds keeps the id, so a restore or purge that follows still finds the side the note lies
  // on.
  _notes.removeIf([&](const Note& n) { return n.id == note.id; });
  if (_notes.size() != before) emit changed();
}

void NoteTrash::reloadAndReport(NoticeSink notices, const QString& text, const std::shared_ptr<QPromise<void>>& done) {
  // The notice comes before the future finishes, so whoever waits on it finds the notice already
  // given.
  auto report = [notices, text, done] {
    if (notices) notices(Notice::plain(text));
    done->finish();
  };
  // Loading again brings back a note that remove took off the list but that is still in the trash.
  // A disposed trash skips the load and reports at once.
  if (!_disposed)
    Futures::then(load(), this, [report](QFuture<void>) { report(); });
  else report();
}

QFuture<void> NoteTrash::restore(const Note& note, NoticeSink notices) {
  if (isLocal(note.id)) return restoreLocal(note, notices);
  if (!_client) return Futures::ready();
  // The answer may come after any of these is gone, so each is checked again before use.
  QPointer<NoteTrash> self(this);
  QPointer<WorkspaceController> ws(_ws);
  QPointer<SyncEngine> engine(_engine);
  // The workspace outlives the pane: the revision still moves when the view was left.
  QObject* context = _ws ? static_cast<QObject*>(_ws) : static_cast<QObject*>(_client.data());
  auto done = std::make_shared<QPromise<void>>();
  done->start();
  Futures::then(_client->restoreNote(note.id), context, [self, ws, engine, notices, done](QFuture<Note> f) {
    try {
      (void)Futures::value(f);
    } catch (const std::exception&) {
      if (self) return self->reloadAndReport(notices, QStringLiteral("Could not restore the note."), done);
      if (notices) notices(Notice::plain(QStringLiteral("Could not restore the note.")));
      done->finish();
      return;
    }
    if (engine) engine->syncNow();
    if (ws) ws->bumpRevision();
    if (notices) notices(Notice::plain(QStringLiteral("Note restored")));
    done->finish();
  });
  return done->future();
}

QFuture<void> NoteTrash::restoreLocal(const Note& note, NoticeSink notices) {
  try {
    // _store is set here: ids enter _localIds only from notes the store listed.
    _store->restoreNoteLocal(note.id);
  } catch (const std::exception&) {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    reloadAndReport(notices, QStringLiteral("Could not restore the note."), done);
    return done->future();
  }
  // This must come before the call to restore below, which would otherwise find the note local and
  // return here without end.
  _localIds.remove(note.id);
  if (!_store->getNote(note.id) && _client && _client->isConfigured()) {
    // Its deletion reached the server since the list was read, and the row left the
    // device: the note is in the server's trash now.
    return restore(note, notices);
  }
  if (_engine) _engine->kickAfterLocalWrite();
  if (_ws) _ws->bumpRevision();
  if (notices) notices(Notice::plain(QStringLiteral("Note restored")));
  return Futures::ready();
}

QFuture<void> NoteTrash::purge(const Note& note, NoticeSink notices) {
  if (isLocal(note.id)) return purgeLocal(note, notices);
  if (!_client) return Futures::ready();
  QPointer<NoteTrash> self(this);
  // As in restore, the workspace carries the answer, so the future can finish after the trash is
  // gone.
  QObject* context = _ws ? static_cast<QObject*>(_ws) : static_cast<QObject*>(_client.data());
  auto done = std::make_shared<QPromise<void>>();
  done->start();
  Futures::then(_client->purgeNote(note.id), context, [self, notices, done](QFuture<void> f) {
    try {
      Futures::value(f);
      // A purge that worked gives no notice and leaves the list as it is; taking the note off is
      // the job of remove.
      done->finish();
      return;
    } catch (const std::exception&) {
    }
    if (self) return self->reloadAndReport(notices, QStringLiteral("Could not delete the note."), done);
    if (notices) notices(Notice::plain(QStringLiteral("Could not delete the note.")));
    done->finish();
  });
  return done->future();
}

QFuture<void> NoteTrash::purgeLocal(const Note& note, NoticeSink notices) {
  auto done = std::make_shared<QPromise<void>>();
  done->start();
  if (_client && _client->isConfigured()) {
    // The server may hold the note: the deletion goes there first, then the purge.
    _localIds.remove(note.id);
    // With the id out of _localIds, the purge below takes the server path instead of coming back
    // here. Without an engine it follows with no sync before it.
    QFuture<void> pushed = _engine ? _engine->syncNow() : Futures::ready();
    Note server = note;
    Futures::then(pushed, this, [this, server, notices, done](QFuture<void>) {
      // The outer future finishes only after the server purge has, including the reload and notice
      // of a failed one.
      Futures::then(purge(server, notices), this, [done](QFuture<void>) { done->finish(); });
    });
    return done->future();
  }
  try {
    // With no server configured, the store's row is all there is to delete.
    _store->purgeNoteLocal(note.id);
  } catch (const std::exception&) {
    reloadAndReport(notices, QStringLiteral("Could not delete the note."), done);
    return done->future();
  }
  _localIds.remove(note.id);
  done->finish();
  return done->future();
}
