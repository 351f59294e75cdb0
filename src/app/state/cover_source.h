#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <memory>

#include "app/models/note.h"
#include "app/util/cover_search.h"

class CorvelClient;
class LocalStore;

// What the map and graph covers read of the library and ask of the server: the library
// file's path (the graph reads it through a loader of its own), the device's notes, and
// one search of both. Either part may be missing: a cover without a store shows nothing,
// one without a client searches the device only.
class CoverSource {
 public:
  CoverSource(std::shared_ptr<LocalStore> store, CorvelClient* client);
  ~CoverSource();

  bool hasStore() const { return bool(_store); }
  // The library file; "" without a store or for a library held in memory.
  QString libraryPath() const;
  // Every live note of the device, in the store's order; throws the store's error.
  QList<Note> notes() const;
  // runCoverSearch of the query on the store's file and the client.
  QFuture<CoverSearchResult> search(const QString& query) const;
  // The server is asked too: a result of the device only then means it was not reached.
  bool serverSearches() const;

 private:
  std::shared_ptr<LocalStore> _store;
  CorvelClient* _client;
};
