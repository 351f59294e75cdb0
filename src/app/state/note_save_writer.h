#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include "app/data/local_store.h"
#include "app/data/store_worker.h"
#include "app/state/unsaved_notes.h"

// The editor's saves, written on a thread of their own through a write connection of
// their own: a long note's row, its search index entries and the commit's flush to disk
// take milliseconds that must not hold the GUI thread at every pause in typing. One save
// at a time, in the order asked.
class NoteSaveWriter {
 public:
  // Its destruction waits for a save that runs.
  explicit NoteSaveWriter(QString path);

  // LocalStore::upsertNoteLocal on the writer's connection; the stored note, or the
  // store's error.
  QFuture<Note> upsert(const QString& body, const QStringList& tags, const LocalStore::UpsertOptions& options);
  // UnsavedNotes::write of a kept save on the writer's connection.
  QFuture<Note> writeKept(const UnsavedNotes::Entry& entry);

 private:
  StoreWorker _worker;
};
