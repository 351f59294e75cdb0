#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <memory>

#include "app/models/note.h"
#include "app/util/cover_search.h"

class CorvelClient;
class LocalStore;
class StoreWorker;

// What the map and graph covers read of the library and ask of the server: the library
// file's path (the graph reads it through a loader of its own), the device's notes with a
// position, and one search of both. Either part may be missing: a cover without a store shows nothing,
// one without a client searches the device only.
class CoverSource {
 public:
  CoverSource(std::shared_ptr<LocalStore> store, CorvelClient* client);
  ~CoverSource();

  bool hasStore() const { return bool(_store); }
  // The library file; "" without a store or for a library held in memory.
  QString libraryPath() const;
  // The live notes with a position (LocalStore::listPositionedNotes), read off the GUI
  // thread on a connection of their own (continue the future with a context); fails with
  // the store's error. None without a store.
  QFuture<QList<Note>> positionedNotes() const;
  // runCoverSearch of the query on the store's file and the client.
  QFuture<CoverSearchResult> search(const QString& query) const;
  // The server is asked too: a result of the device only then means it was not reached.
  bool serverSearches() const;

 private:
  std::shared_ptr<LocalStore> _store;
  CorvelClient* _client;
  mutable std::unique_ptr<StoreWorker> _reader;  // made on the first read
};
