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

QFuture<QList<Note>> StoreReader::searchNoteSummaries(const QString& query) {
  const int mine = ++_search.latest;
  auto promise = std::make_shared<QPromise<QList<Note>>>();
  promise->start();
  QFuture<QList<Note>> future = promise->future();
  _search.pool.start([this, mine, query, promise] {
    try {
      if (_stopping || mine != _search.latest) throw StoreError("A newer search replaced this one");
      _search.running = mine;
      promise->addResult(connection(_search).searchNoteSummaries(query));
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return future;
}

QFuture<QList<Note>> StoreReader::listNoteSummaries(qsizetype chunk) {
  auto promise = std::make_shared<QPromise<QList<Note>>>();
  promise->start();
  QFuture<QList<Note>> future = promise->future();
  _list.pool.start([this, chunk, promise] {
    try {
      if (_stopping) throw StoreError("The reader was closed");
      connection(_list).forEachNoteSummaryChunk(chunk, [&](QList<Note>&& notes) {
        if (promise->isCanceled()) throw StoreError("Nobody reads the list any more");
        promise->addResult(std::move(notes));
      });
    } catch (...) {
      if (!promise->isCanceled()) promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return future;
}
