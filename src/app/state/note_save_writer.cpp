#include "app/state/note_save_writer.h"

#include <QtConcurrent/QtConcurrentRun>

NoteSaveWriter::NoteSaveWriter(QString path) : _path(std::move(path)) { _pool.setMaxThreadCount(1); }

NoteSaveWriter::~NoteSaveWriter() { _pool.waitForDone(); }

QFuture<Note> NoteSaveWriter::upsert(const QString& body, const QStringList& tags,
                                     const LocalStore::UpsertOptions& options) {
  return QtConcurrent::run(&_pool, [this, body, tags, options] {
    if (!_store) _store = LocalStore::openConnection(_path, LocalStore::Access::write);
    return _store->upsertNoteLocal(body, tags, options);
  });
}
