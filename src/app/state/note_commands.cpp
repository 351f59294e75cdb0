/*
 * Turns the actions menu's and info card's commands into writes of the local store, then kicks the
 * sync and bumps the workspace's revision so that other views read anew. Menu commands go through
 * _write, which turns a refused write into a message, while the card's setters hand back a future.
 * Commands that need a stored note pass through withSavedNote, which may have to wait for a save.
 * Because of such waits the callbacks hold guarded pointers, and messages are sent only while the
 * pane is shown.
 */
#include "app/state/note_commands.h"

#include <QDebug>
#include <QPromise>
#include <QStringList>

#include "app/api/corvel_client.h"
#include "app/data/local_store.h"
#include "app/state/editor_core.h"
#include "app/state/workspace_controller.h"
#include "app/util/futures.h"
#include "app/util/time_utils.h"

namespace {

// The attachment ids of an index status: entries of "attachments" that are maps with a
// text "id", in list order.
QStringList attachmentIds(const nlohmann::ordered_json& status) {
  QStringList ids;
  // The status comes from the server, so its shape is tested at each level: anything unexpected is
  // passed over and at worst gives an empty list, not an exception.
  if (!status.is_object()) return ids;
  const auto list = status.find("attachments");
  if (list == status.end() || !list->is_array()) return ids;
  for (const auto& entry : *list) {
    if (!entry.is_object()) continue;
    const auto id = entry.find("id");
    if (id != entry.end() && id->is_string()) ids << QString::fromStdString(id->get<std::string>());
  }
  return ids;
}

// Re-extracts `ids` from `next` on, one at a time, then re-embeds the note.
void reextractFrom(QPointer<CorvelClient> client, QString noteId, QStringList ids, qsizetype next,
                   std::shared_ptr<QPromise<void>> done) {
  // With the client gone there is nothing left to ask; the promise is finished without an error so
  // that whoever waits on it is released.
  if (!client) {
    done->finish();
    return;
  }
  // The index walks one past the list. With two attachments, 0 and 1 re-extract them and 2
  // re-embeds the note, after which the chain ends; an empty list goes straight to the
  // re-embedding.
  QFuture<void> step = next < ids.size() ? client->reextractAttachment(ids.at(next)) : client->reembedNote(noteId);
  Futures::then(step, client.data(), [client, noteId, ids, next, done](QFuture<void> f) {
    try {
      Futures::value(f);
    } catch (...) {
      // The first failure ends the chain: later attachments are not re-extracted and the note is
      // not re-embedded.
      done->setException(std::current_exception());
      done->finish();
      return;
    }
    if (next >= ids.size()) {
      done->finish();
      return;
    }
    reextractFrom(client, noteId, ids, next + 1, done);
  });
}

}  // namespace

NoteCommands::NoteCommands(EditorCore* core, std::shared_ptr<LocalStore> store, CorvelClient* client,
                           WorkspaceController* workspace, std::function<void()> kick, std::function<bool()> shown,
                           QObject* parent)
    : QObject(parent),
      _core(core),
      _store(std::move(store)),
      _client(client),
      _workspace(workspace),
      _kick(std::move(kick)),
      _shown(std::move(shown)) {}

void NoteCommands::setDeleting(bool deleting) {
  // Setting the value it already has emits nothing, so listeners rebuild only on a real change.
  if (deleting == _deleting) return;
  _deleting = deleting;
  emit deletingChanged();
}

std::optional<Note> NoteCommands::storedNote() const {
  if (!_core || !_core->noteId() || !_store) return std::nullopt;
  try {
    return _store->getNote(*_core->noteId());
  } catch (const std::exception& e) {
    qWarning() << "note actions: reading the note failed:" << e.what();
    return std::nullopt;
  }
}

bool NoteCommands::pinned() const {
  const std::optional<Note> note = storedNote();
  return note && note->pinned;
}

QList<Note> NoteCommands::backlinks() const {
  if (!_core || !_core->noteId() || !_store) return {};
  try {
    return _store->backlinks(*_core->noteId());
  } catch (const std::exception& e) {
    qWarning() << "note actions: reading the backlinks failed:" << e.what();
    return {};
  }
}

// "\nPlan\nmilk" becomes "\nPlan copy\nmilk": leading blank lines stay as they are and only the
// first line with text is changed. A body of blank lines alone comes back unchanged.
QString NoteCommands::duplicateBody(const QString& markdown) {
  QStringList lines = markdown.split(QLatin1Char('\n'));
  for (QString& line : lines) {
    if (line.trimmed().isEmpty()) continue;
    line += QStringLiteral(" copy");
    break;
  }
  return lines.join(QLatin1Char('\n'));
}

std::optional<QString> NoteCommands::siteUrl() const {
  if (!_core || !_core->published() || _core->slug().isEmpty() || !_client) return std::nullopt;
  return _client->publicUrl(_core->slug());
}

// Runs `write` at once, on the caller's stack, which is why the callers' lambdas may capture their
// locals by reference.
bool NoteCommands::_write(const std::function<void()>& write, const QString& failure) {
  try {
    write();
    return true;
  } catch (const std::exception& e) {
    // The store stays as it was; the user hears of it instead of the app going down.
    qWarning() << "note actions: the store refused a write:" << e.what();
    if (_isShown()) emit message(failure);
    return false;
  }
}

void NoteCommands::_afterWrite() {
  if (_kick) _kick();
  if (_workspace) _workspace->bumpRevision();
}

// With an id already there, `then` and `done` run before this returns; for a new note they run
// when the core's save calls back. A caller must be ready for both.
void NoteCommands::withSavedNote(std::function<void(const QString& id)> then, std::function<void()> done) {
  if (!_core) return done ? done() : void();
  if (_core->noteId()) {
    then(*_core->noteId());
    if (done) done();
    return;
  }
  QPointer<NoteCommands> self(this);
  _core->persistNote([self, then = std::move(then), done = std::move(done)] {
    // A blank new note still has no id after the save, and this object may have gone meanwhile;
    // either way `then` is skipped, but `done` still runs.
    if (self && self->_core && self->_core->noteId()) then(*self->_core->noteId());
    if (done) done();
  });
}

void NoteCommands::togglePin(bool pinned, std::function<void()> done) {
  QPointer<NoteCommands> self(this);
  withSavedNote(
      [self, pinned](const QString& id) {
        // A refused write leaves this lambda early, yet the caller's `done` still runs, because
        // withSavedNote calls it after `then` returns.
        if (!self) return;
        if (!self->_write([&] { self->_store->setNotePinnedLocal(id, pinned); },
                          QStringLiteral("Could not change Canopy")))
          return;
        self->_afterWrite();
        if (self->_isShown()) emit self->message(pinned ? QStringLiteral("Added to Canopy") : QStringLiteral("Removed from Canopy"));
      },
      std::move(done));
}

void NoteCommands::togglePublish(std::function<void()> done) {
  if (!_core || !_core->noteId() || _deleting) return done ? done() : void();
  // The busy flag is shared with the delete, so neither can begin while the other is under way.
  setDeleting(true);
  const QString id = *_core->noteId();
  const bool wanted = !_core->published();
  std::optional<Note> stored;
  const bool ok = _write(
      [&] {
        _store->setNotePublishedLocal(id, wanted);
        if (_kick) _kick();
        // Read back after the write so that the pane shows the published state and slug the store
        // now holds. If the store returns no note, the wanted state and the old slug stand in
        // below.
        stored = _store->getNote(id);
      },
      QStringLiteral("Could not change publishing"));
  // Cleared however the toggle ended.
  setDeleting(false);
  if (ok && _isShown()) {
    _core->setPublication(stored ? stored->published : wanted, stored ? stored->slug : _core->slug());
    if (_workspace) _workspace->bumpRevision();
    emit message(wanted ? QStringLiteral("Published") : QStringLiteral("Unpublished"));
  }
  if (done) done();
}

void NoteCommands::duplicateNote(std::function<void()> done) {
  QPointer<NoteCommands> self(this);
  withSavedNote(
      [self](const QString&) {
        if (!self || !self->_core) return;
        // The copy is made from the text and tags in the editor, not from the stored note, so
        // edits not yet saved are part of it.
        const QString body = duplicateBody(self->_core->markdown());
        const QStringList tags = self->_core->tags();
        Note copy;
        if (!self->_write([&] { copy = self->_store->upsertNoteLocal(body, tags); },
                          QStringLiteral("Could not duplicate the note")))
          return;
        self->_afterWrite();
        const QString title = copy.title.isEmpty() ? EditorCore::titleText(body) : copy.title;
        if (self->_isShown()) emit self->message(QStringLiteral("Duplicated as \"%1\"").arg(title));
      },
      std::move(done));
}

void NoteCommands::deleteConfirmed() {
  if (!_core || !_core->noteId() || _deleting) return;
  setDeleting(true);
  // A pending save is dropped before the delete, so that it cannot write the note again
  // afterwards.
  _core->cancelSave();
  const QString id = *_core->noteId();
  if (!_write(
          [&] {
            _store->deleteNoteLocal(id);
            if (_kick) _kick();
          },
          QStringLiteral("Could not delete the note"))) {
    setDeleting(false);
    return;
  }
  // The pane rebuilds once, with the flag already off.
  _deleting = false;
  // The flag was lowered without a signal, so the core's handler already sees it off. The signal
  // follows even when the pane is no longer shown, since other listeners still have to learn that
  // the delete is over.
  if (_isShown()) _core->onNoteDeleted();
  emit deletingChanged();
}

// The three card setters do not use _write, so they emit no message of their own. Times are turned
// into UTC before they are formatted: 12:00 at UTC+2 is written as 10:00 UTC.
QFuture<void> NoteCommands::setCreated(const QString& id, const QDateTime& local) {
  return Futures::guard<void>([&] {
    _store->setNoteCreatedAtLocal(id, isoFromInstant(local.toUTC()));
    _afterWrite();
    return Futures::ready();
  });
}

QFuture<void> NoteCommands::setPublished(const QString& id, const QDateTime& local) {
  return Futures::guard<void>([&] {
    _store->setNotePublishedAtLocal(id, isoFromInstant(local.toUTC()));
    _afterWrite();
    return Futures::ready();
  });
}

QFuture<void> NoteCommands::setLocation(const QString& id, double lat, double lon) {
  return Futures::guard<void>([&] {
    _store->setNoteLocationLocal(id, lat, lon);
    _afterWrite();
    return Futures::ready();
  });
}

QFuture<void> NoteCommands::reindex(const QString& id) {
  if (!_client) return Futures::ready();
  return _client->reembedNote(id);
}

QFuture<void> NoteCommands::reextract(const QString& id) {
  if (!_client) return Futures::ready();
  auto done = std::make_shared<QPromise<void>>();
  // One promise, shared by all the steps, stands for the whole chain; the caller's future is
  // finished by its last step or its first failure.
  done->start();
  QFuture<void> result = done->future();
  QPointer<CorvelClient> client(_client);
  Futures::then(_client->noteIndexStatus(id), _client.data(),
                [client, id, done](QFuture<nlohmann::ordered_json> f) {
                  QStringList ids;
                  try {
                    ids = attachmentIds(Futures::value(f));
                  } catch (...) {
                    // Without the index status the attachments are unknown, so the failure goes to
                    // the caller and nothing is re-embedded.
                    done->setException(std::current_exception());
                    done->finish();
                    return;
                  }
                  reextractFrom(client, id, ids, 0, done);
                });
  return result;
}
