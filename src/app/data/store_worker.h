#pragma once

#include <QFuture>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

#include "app/data/local_store.h"

// One thread with a connection of its own to the library file, opened on first use and
// used on that thread only: work handed to it runs one at a time, in the order asked.
class StoreWorker {
 public:
  StoreWorker(QString path, LocalStore::Access access) : _path(std::move(path)), _access(access) {
    _pool.setMaxThreadCount(1);
  }
  // Waits for the work that runs.
  ~StoreWorker() { _pool.waitForDone(); }
  StoreWorker(const StoreWorker&) = delete;
  StoreWorker& operator=(const StoreWorker&) = delete;

  // `work(LocalStore&)` on the worker's thread; its result, or its error.
  template <typename Work>
  auto run(Work work) {
    return QtConcurrent::run(&_pool, [this, work = std::move(work)] {
      if (!_store) _store = LocalStore::openConnection(_path, _access);
      return work(*_store);
    });
  }

 private:
  QString _path;
  LocalStore::Access _access;
  std::unique_ptr<LocalStore> _store;
  QThreadPool _pool;
};
