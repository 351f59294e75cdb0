/*
 * Runs note queries on a worker and emits the answer of the newest one. Each read takes the next
 * number of a shared counter, which is compared again before the query, in its cancel check and on
 * delivery.
 */
#include "app/state/note_list_reader.h"

#include <QPointer>

#include "app/data/store_worker.h"
#include "app/util/futures.h"

NoteListReader::NoteListReader(const QString& dbPath, QObject* parent)
    : QObject(parent), _worker(std::make_unique<StoreWorker>(dbPath, LocalStore::Access::read)) {}

NoteListReader::~NoteListReader() {
  // Moving the counter first makes the running read stale, so the wait for the worker is short.
  ++*_latest;
  _worker.reset();
}

void NoteListReader::backlinks(const QString& noteId) {
  _read([noteId](LocalStore& store) { return store.backlinks(noteId); });
}

void NoteListReader::search(const QString& query, const std::optional<QString>& skip) {
  _read([query, skip](LocalStore& store) {
    QList<Note> notes = store.searchNoteSummaries(query);
    if (skip) notes.removeIf([&](const Note& note) { return note.id == *skip; });
    return notes;
  });
}

void NoteListReader::_read(std::function<QList<Note>(LocalStore&)> query) {
  // With reads 1 and 2 asked, the counter is 2: read 1 finds 2 != 1 and gives up.
  const int mine = ++*_latest;
  const std::shared_ptr<std::atomic<int>> latest = _latest;
  const QPointer<NoteListReader> self(this);
  Futures::then(_worker->run([query = std::move(query), latest, mine](LocalStore& store) {
    store.setCancelCheck([latest, mine] { return latest->load() != mine; });
    // A read overtaken while it waited in the queue never starts its query.
    if (latest->load() != mine) return QList<Note>();
    return query(store);
  }),
                this, [self, latest, mine](QFuture<QList<Note>> f) {
                  // An answer may be ready before a newer read is asked and arrive after it.
                  if (!self || latest->load() != mine) return;
                  QList<Note> notes;
                  try {
                    notes = f.result();
                  } catch (const std::exception&) {
                    return;
                  }
                  emit self->notesRead(notes);
                });
}
