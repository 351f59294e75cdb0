/*
 * Turns each save into a job for one worker with a write connection; jobs copy their arguments,
 * since the caller's references may be gone when they run.
 */
#include "app/state/note_save_writer.h"

NoteSaveWriter::NoteSaveWriter(QString path) : _worker(std::move(path), LocalStore::Access::write) {}

QFuture<Note> NoteSaveWriter::upsert(const QString& body, const QStringList& tags,
                                     const LocalStore::UpsertOptions& options) {
  return _worker.run([body, tags, options](LocalStore& store) { return store.upsertNoteLocal(body, tags, options); });
}

QFuture<Note> NoteSaveWriter::writeKept(const UnsavedNotes::Entry& entry) {
  return _worker.run([entry](LocalStore& store) { return UnsavedNotes::write(store, entry); });
}
