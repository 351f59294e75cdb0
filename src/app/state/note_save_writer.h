#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <memory>

#include "app/data/local_store.h"

// The editor's saves, written on a thread of their own through a write connection of
// their own: a long note's row, its search index entries and the commit's flush to disk
// take milliseconds that must not hold the GUI thread at every pause in typing. One save
// at a time, in the order asked.
class NoteSaveWriter {
 public:
  explicit NoteSaveWriter(QString path);
  // Waits for a save that runs.
  ~NoteSaveWriter();
  NoteSaveWriter(const NoteSaveWriter&) = delete;
  NoteSaveWriter& operator=(const NoteSaveWriter&) = delete;

  // LocalStore::upsertNoteLocal on the writer's connection; the stored note, or the
  // store's error.
  QFuture<Note> upsert(const QString& body, const QStringList& tags, const LocalStore::UpsertOptions& options);

 private:
  QString _path;
  std::unique_ptr<LocalStore> _store;  // opened on first use, used on the pool's thread only
  QThreadPool _pool;
};
