/*
 * Wraps the client, the store and the sync engine in closures and calls, each coping with the
 * absence of the object it needs. Closures that reach the store hold it weakly, so keeping one
 * does not keep the library open. The client is held as a plain pointer, so it must outlive this
 * object and the address closure.
 */
#include "app/state/note_list_reach.h"

#include <QFuture>

#include "app/api/corvel_client.h"
#include "app/api/sync_engine.h"
#include "app/data/local_store.h"
#include "app/services/file_ingest.h"
#include "app/services/reminders.h"
#include "app/util/futures.h"

NoteListReach::NoteListReach(CorvelClient* client, std::shared_ptr<LocalStore> store, SyncEngine* engine)
    : _client(client), _store(std::move(store)), _engine(engine) {}

NoteListReach::~NoteListReach() = default;

bool NoteListReach::serverConfigured() const { return _client && _client->isConfigured(); }

std::function<QString(const QString&)> NoteListReach::imageAddresses() const {
  return [client = _client](const QString& path) { return client ? client->resolveImageUrl(path) : path; };
}

std::function<std::optional<QString>(const QString&)> NoteListReach::bodies() const {
  // The store is locked for the length of one call, so it cannot go away during the read.
  return [store = std::weak_ptr<LocalStore>(_store)](const QString& id) -> std::optional<QString> {
    const auto open = store.lock();
    if (!open || !open->isOpen()) return std::nullopt;
    try {
      // A read that throws gives no body, the same answer as a closed store.
      return open->noteBody(id);
    } catch (const std::exception&) {
    }
    return std::nullopt;
  };
}

std::function<void()> NoteListReach::reminderReconciler() const {
  return [store = std::weak_ptr<LocalStore>(_store)] {
    if (const auto open = store.lock()) Reminders::instance().reconcile(open);
  };
}

void NoteListReach::afterSync(QObject* context, std::function<void()> done) const {
  // Without an engine `done` runs before this call returns, and `context` is not looked at.
  if (!_engine) return done();
  // The sync's result is not read here, so `done` cannot tell how it ended.
  Futures::then(_engine->syncNow(), context, [done = std::move(done)](QFuture<void>) { done(); });
}

void NoteListReach::createNotes(ActionScreen* screen, QList<IngestFile> files,
                                std::function<void(const Note&)> onFirst, std::optional<QString> tag,
                                int tooLarge) const {
  if (!_client) return;
  FileIngest::createNotes(*_client, screen, _engine, std::move(files), std::move(onFirst), std::move(tag),
                          tooLarge);
}
