#pragma once

#include <QFuture>
#include <QString>
#include <optional>

#include "app/models/note.h"
#include "app/data/store_worker.h"

// The editor's reads of the library file on threads of their own, each lane through a read
// connection of its own (the file is in WAL mode: a read sees the last commit and holds
// up no write). A note's row with its body and document JSON grows with the note, and the
// completion lists (every tag path, every note id) with the library: neither may hold the
// GUI thread while a note opens. The lists are written there as the page's JSON literals.
class EditorStoreReader {
 public:
  struct Lists {
    QString tagPaths;   // [path, ...]
    QString linkNotes;  // [{"id", "title"}, ...] of the recently updated notes
    QString noteIds;    // [id, ...] of every live note
  };

  // Its destruction waits for the reads that run.
  explicit EditorStoreReader(const QString& path);

  // LocalStore::getNote as the file holds it now; fails with the store's error.
  QFuture<std::optional<Note>> note(const QString& id);
  // The completion lists as the file holds them now; fails with the store's error.
  QFuture<Lists> lists();

 private:
  StoreWorker _notes;
  StoreWorker _lists;
};
