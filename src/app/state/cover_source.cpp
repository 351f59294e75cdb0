/*
 * Gives the covers their notes and search results; without a store, positionedNotes() answers with
 * an empty list while search() answers with a failed future, so its callers must handle that
 * error.
 */
#include "app/state/cover_source.h"

#include <stdexcept>

#include "app/api/corvel_client.h"
#include "app/data/local_store.h"
#include "app/data/store_worker.h"
#include "app/state/run_cover_search.h"
#include "app/util/futures.h"

CoverSource::CoverSource(std::shared_ptr<LocalStore> store, CorvelClient* client)
    : _store(std::move(store)), _client(client) {}

// Defined here, where StoreWorker is a complete type: the unique_ptr needs that to delete it, and
// the header only declares the class.
CoverSource::~CoverSource() = default;

QString CoverSource::libraryPath() const { return _store ? _store->filePath() : QString(); }

QFuture<QList<Note>> CoverSource::positionedNotes() const {
  if (!_store) return Futures::ready(QList<Note>());
  return Futures::guard<QList<Note>>([&] {
    const QString path = _store->filePath();
    // A library held in memory has no file for another connection.
    if (path.isEmpty()) return Futures::ready(_store->listPositionedNotes());
    // Kept for later calls, so the path is used just once, when the worker is made.
    if (!_reader) _reader = std::make_unique<StoreWorker>(path, LocalStore::Access::read);
    return _reader->run([](LocalStore& store) { return store.listPositionedNotes(); });
  });
}

QFuture<CoverSearchResult> CoverSource::search(const QString& query) const {
  if (!_store) return Futures::failed<CoverSearchResult>(std::make_exception_ptr(std::runtime_error("no library")));
  return runCoverSearch(_client, query, *_store);
}

bool CoverSource::serverSearches() const { return _client && _client->isConfigured(); }
