/*
 * Runs the index build as a loop on a single pool thread and posts progress and the outcome back
 * as queued calls. The fields _running and _percent are therefore changed on the object's own
 * thread, where start() belongs too; only _stopping is shared with the worker.
 */
#include "app/data/search_index_builder.h"

#include <algorithm>
#include <exception>

#include "app/data/local_store.h"

SearchIndexBuilder::SearchIndexBuilder(QString path, QObject* parent) : QObject(parent), _path(std::move(path)) {
  _pool.setMaxThreadCount(1);
}

SearchIndexBuilder::~SearchIndexBuilder() {
  // Set before waiting, so the loop ends after its current step. A build stopped this way reports
  // no end.
  _stopping = true;
  _pool.waitForDone();
}

void SearchIndexBuilder::start() {
  if (_running) return;
  _running = true;
  _pool.start([this] { run(); });
}

void SearchIndexBuilder::run() {
  try {
    auto store = LocalStore::openConnection(_path, LocalStore::Access::write);
    const qint64 total = store->searchIndexPending();
    qint64 done = 0;
    int shown = -1;
    while (!_stopping) {
      const LocalStore::SearchIndexStep step = store->buildSearchIndexStep(kStepRows, kStepCharacters);
      done += step.indexed;
      if (step.complete) {
        end(QString());
        return;
      }
      // Held at 99 because only end() sets 100. With 500 rows pending, 200 done gives 40; an
      // unchanged value is not reported again.
      const int percent = total > 0 ? int(std::min<qint64>(99, done * 100 / total)) : 99;
      if (percent != shown) report(shown = percent);
    }
  } catch (const std::exception& error) {
    if (!_stopping) end(QString::fromUtf8(error.what()));
  }
}

// Both run on the worker; the state changes and signals reach the object's own thread.
void SearchIndexBuilder::report(int percent) {
  QMetaObject::invokeMethod(
      this,
      [this, percent] {
        _percent = percent;
        emit progressed(percent);
      },
      Qt::QueuedConnection);
}

void SearchIndexBuilder::end(const QString& error) {
  QMetaObject::invokeMethod(
      this,
      [this, error] {
        _running = false;
        if (error.isEmpty()) _percent = 100;
        emit finished(error);
      },
      Qt::QueuedConnection);
}
