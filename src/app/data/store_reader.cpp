#include "app/data/store_reader.h"

#include <QPromise>

#include "app/data/local_store.h"
#include "app/data/store_error.h"

StoreReader::StoreReader(QString path) : _path(std::move(path)) {
  for (Lane* lane : {&_search, &_list}) lane->pool.setMaxThreadCount(1);
}

StoreReader::~StoreReader() {
  _stopping = true;
  for (Lane* lane : {&_search, &_list}) lane->pool.waitForDone();
}

LocalStore& StoreReader::connection(Lane& lane) {
  if (!lane.store) {
    lane.store = LocalStore::openConnection(_path, LocalStore::Access::read);
    lane.store->setCancelCheck([this, &lane] { return _stopping || lane.running != lane.latest; });
  }
  return *lane.store;
}

QFuture<QList<SharedNote>> StoreReader::searchNoteSummaries(const QString& query, qsizetype first, qsizetype chunk,
                                                          QHash<QString, SharedNote> known) {
  const int mine = ++_search.latest;
  auto promise = std::make_shared<QPromise<QList<SharedNote>>>();
  promise->start();
  QFuture<QList<SharedNote>> future = promise->future();
  _search.pool.start([this, mine, query, first, chunk, promise, known = std::move(known)] {
    try {
      const auto overtaken = [&] {
        if (_stopping || mine != _search.latest) throw StoreError("A newer search replaced this one");
      };
      overtaken();
      _search.running = mine;
      // The notes are shared here, or replaced by the known ones (the copies read are freed
      // here too): the GUI thread takes pointers only.
      connection(_search).forEachSearchHitChunk(query, first, chunk, [&](QList<Note>&& notes) {
        overtaken();
        QList<SharedNote> hits;
        hits.reserve(notes.size());
        for (Note& note : notes) {
          const auto it = known.constFind(note.id);
          if (it != known.cend() && **it == note)
            hits.append(*it);
          else
            hits.append(std::make_shared<const Note>(std::move(note)));
        }
        notes.clear();
        promise->addResult(std::move(hits));
      });
      overtaken();
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return future;
}

QFuture<StoreReader::ListChunk> StoreReader::listNoteSummaries(qsizetype chunk) {
  auto promise = std::make_shared<QPromise<ListChunk>>();
  promise->start();
  QFuture<ListChunk> future = promise->future();
  _list.pool.start([this, chunk, promise] {
    try {
      if (_stopping) throw StoreError("The reader was closed");
      ListChunk last{{}, std::make_shared<QHash<QString, SharedNote>>(), {}};
      // Appending to a list the receiver still holds copies it here, never there.
      QList<SharedNote> all;
      qsizetype handedOver = 0;
      connection(_list).forEachNoteSummaryChunk(chunk, [&](QList<Note>&& notes) {
        if (promise->isCanceled()) throw StoreError("Nobody reads the list any more");
        ListChunk piece{shareNotes(std::move(notes)), {}, {}};
        for (const SharedNote& note : std::as_const(piece.notes)) last.byId->insert(note->id, note);
        all.append(piece.notes);
        if (all.size() >= 2 * handedOver) {
          piece.readSoFar = all;
          handedOver = all.size();
        }
        promise->addResult(std::move(piece));
      });
      last.readSoFar = std::move(all);
      promise->addResult(std::move(last));
    } catch (...) {
      if (!promise->isCanceled()) promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return future;
}
