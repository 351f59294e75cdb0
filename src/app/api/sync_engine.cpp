#include "app/api/sync_engine.h"

#include <QDebug>
#include <QHash>
#include <QSet>
#include <QPromise>
#include <QScopeGuard>
#include <algorithm>

#include "app/api/api_exception.h"
#include "app/api/corvel_client.h"
#include "app/api/sync_service.h"
#include "app/api/unauthorized.h"
#include "app/data/local_store.h"
#include "app/data/store_worker.h"
#include "app/models/change.h"
#include "app/util/futures.h"
#include "app/util/time_utils.h"

namespace {

bool isUnauthorized(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const Unauthorized&) {
    return true;
  } catch (...) {
  }
  return false;
}

QString messageOf(const std::exception_ptr& error) {
  return ApiException::messageOf(error, QStringLiteral("Sync failed."));
}

// What one page of the feed asks for: only the newest change per id counts.
struct PagePlan {
  bool stop = false;  // no changes: the pull is over
  qint64 pageMax = 0;
  QStringList changedNotes, deletedNotes, changedTags, deletedTags;
};

class LatestPerId {
 public:
  void add(const Change& c) {
    const bool deleted = c.op == QLatin1String("delete");
    const auto it = _kept.find(c.entityId);
    if (it == _kept.end()) {
      _kept.insert(c.entityId, {c.seq, deleted});
      _order.append(c.entityId);
    } else if (c.seq >= it->seq) {
      *it = {c.seq, deleted};
    }
  }
  void split(QStringList* changed, QStringList* deleted) const {
    for (const QString& id : _order) (_kept.value(id).deleted ? deleted : changed)->append(id);
  }

 private:
  struct Kept {
    qint64 seq = 0;
    bool deleted = false;
  };
  QHash<QString, Kept> _kept;
  QStringList _order;  // first appearance on the page
};

std::exception_ptr stopped() { return std::make_exception_ptr(ApiException(QStringLiteral("The sync was stopped."))); }

PagePlan planPage(const Json& page, qint64 cursor) {
  PagePlan plan;
  plan.pageMax = cursor;
  const auto it = page.is_object() ? page.find("changes") : page.end();
  if (!page.is_object() || it == page.end() || !it->is_array() || it->empty()) {
    plan.stop = true;
    return plan;
  }
  LatestPerId notes, tags;
  for (const Json& element : *it) {
    if (!element.is_object()) continue;
    const std::optional<Change> change = Change::fromJson(element);
    if (!change) continue;
    plan.pageMax = std::max(plan.pageMax, change->seq);
    if (change->entity == QLatin1String("note"))
      notes.add(*change);
    else if (change->entity == QLatin1String("tag"))
      tags.add(*change);
  }
  notes.split(&plan.changedNotes, &plan.deletedNotes);
  tags.split(&plan.changedTags, &plan.deletedTags);
  return plan;
}

}  // namespace

// A pull under way. The next page is asked for while the one before it merges on the
// writer's thread; the merges land one after another in the feed's order.
struct SyncEngine::Pull {
  bool force = false;
  qint64 start = 0;
  qint64 total = 0;
  qint64 cursor = 0;  // merged and committed
  qint64 asked = 0;   // where the next page starts
  int pages = 0;
  QElapsedTimer clock;
  bool fetching = false;  // a page and its batches are on their way
  int merging = 0;        // pages handed to the writer, not back yet
  bool over = false;      // no further page is asked for
  // The merges' log is copied into the file one checkpoint at a time, and once more after
  // the last merge, before the pull ends: what a run merged is on disk when it ends.
  bool checkpointing = false;
  bool unflushed = false;  // written since the running checkpoint started
  // Set on the writer's thread when a merge fails: the pages queued behind it must not
  // land without it.
  std::shared_ptr<std::atomic<bool>> broken = std::make_shared<std::atomic<bool>>(false);
  std::exception_ptr error;
  Done done;
};

SyncEngine::SyncEngine(CorvelClient* client, std::shared_ptr<LocalStore> store, SyncService* service,
                       QObject* parent)
    : QObject(parent), _client(client), _store(std::move(store)), _service(service) {
  _writeDebounce.setSingleShot(true);
  _pullDebounce.setSingleShot(true);
  // A coarse timer may fire up to 5% early: a debounce waits at least its interval.
  _writeDebounce.setTimerType(Qt::PreciseTimer);
  _pullDebounce.setTimerType(Qt::PreciseTimer);
  _resume.setSingleShot(true);
  connect(&_resume, &QTimer::timeout, this, [this]() { syncNow(); });
  connect(&_writeDebounce, &QTimer::timeout, this, [this]() {
    // A run already going may have read the outbox before this write: ask again once it ends.
    if (_busy) return _writeDebounce.start(_timing.writeDebounceMs);
    syncNow();
  });
  connect(&_pullDebounce, &QTimer::timeout, this, [this]() { syncNow(); });
  if (service) _liveChanges = connect(service, &SyncService::changes, this, [this]() { _kickPull(); });
}

SyncEngine::~SyncEngine() { stopMerges(); }

bool SyncEngine::_configured() const { return _client && _client->isConfigured(); }

QFuture<void> SyncEngine::syncNow() { return _run(false); }

QFuture<void> SyncEngine::fullResync() { return _run(true); }

void SyncEngine::kickAfterLocalWrite() {
  if (_disposed || !_configured()) return;
  _writeDebounce.start(_timing.writeDebounceMs);
}

void SyncEngine::_kickPull() {
  if (_disposed || !_configured()) return;
  _pullDebounce.start(_timing.pullDebounceMs);
}

void SyncEngine::loadStatus() {
  std::optional<QString> value;
  if (_configured()) {
    try {
      value = _store->getLastSyncedAt(_client->baseUrl());
    } catch (const std::exception&) {
      // The status line shows "never" rather than failing.
    }
  }
  lastSyncedAt.set(value);
}

void SyncEngine::dispose() {
  _disposed = true;
  _writeDebounce.stop();
  _pullDebounce.stop();
  _resume.stop();
  disconnect(_liveChanges);
}

QFuture<void> SyncEngine::_run(bool full) {
  if (_disposed || !_configured() || _busy) return Futures::ready();
  _busy = true;
  _wrote = false;
  _resume.stop();
  syncing.set(true);
  _running = std::make_shared<QPromise<void>>();
  _running->start();
  QFuture<void> future = _running->future();

  _push([this, full](std::exception_ptr pushError) {
    // A refused token ends the run; any other failure of the push leaves the rows dirty
    // for the next run and the pull still goes.
    if (isUnauthorized(pushError)) return _finishRun(full, pushError, pushError);
    auto pullThen = [this, full, pushError](std::exception_ptr error) {
      if (error) return _finishRun(full, pushError, error);
      _pull(full, [this, full, pushError](std::exception_ptr e) { _finishRun(full, pushError, e); });
    };
    if (!full) return pullThen(nullptr);
    Futures::then(_client->fetchTagTree(), this, [this, pullThen](QFuture<JsonList> f) {
      std::exception_ptr error;
      try {
        _store->replaceTagMirror(Futures::value(f));
        _store->setCursor(_client->baseUrl(), 0);
      } catch (...) {
        error = std::current_exception();
      }
      pullThen(error);
    });
  });
  return future;
}

void SyncEngine::_finishRun(bool full, std::exception_ptr pushError, std::exception_ptr error) {
  if (!error) {
    try {
      if (!pushError) {
        const QString now = nowIso();
        _store->setLastSyncedAt(_client->baseUrl(), now);
        lastSyncedAt.set(now);
      }
    } catch (...) {
      error = std::current_exception();
    }
  }
  if (!error) {
    unauthorized.set(false);
    lastError.set(pushError ? std::optional<QString>(messageOf(pushError)) : std::nullopt);
  } else {
    if (isUnauthorized(error)) unauthorized.set(true);
    lastError.set(messageOf(error));
  }
  progress.set(0.0);
  _busy = false;
  syncing.set(false);
  // Screens reload whatever the run merged, even when it failed later (a refused token on
  // a later page) or the push failed.
  if ((_wrote || !error) && !_disposed) emit storeChanged();
  if (!error && !_disposed) emit synced();
  const std::shared_ptr<QPromise<void>> promise = std::move(_running);
  if (full && error) promise->setException(error);
  promise->finish();
}

void SyncEngine::_push(Done done) {
  auto notes = std::make_shared<JsonList>();
  auto tasks = std::make_shared<JsonList>();
  try {
    *notes = _store->dirtyNotePayloads();
    *tasks = _store->dirtyTaskPayloads();
  } catch (...) {
    return done(std::current_exception());
  }
  if (notes->empty() && tasks->empty()) return done(nullptr);
  Futures::then(_client->syncPush(*notes, *tasks), this, [this, notes, tasks, done](QFuture<Json> f) {
    std::exception_ptr error;
    try {
      Futures::value(f);
      // Only rows still at the pushed version lose their mark.
      _store->markNotesClean(*notes);
      _store->markTasksClean(*tasks);
    } catch (...) {
      error = std::current_exception();
    }
    done(error);
  });
}

void SyncEngine::_pull(bool force, Done done) {
  auto state = std::make_shared<Pull>();
  state->force = force;
  Done finished = [this, done](std::exception_ptr error) {
    progress.set(0.0);
    done(error);
  };
  try {
    state->start = _store->getCursor(_client->baseUrl());
  } catch (...) {
    return finished(std::current_exception());
  }
  state->cursor = state->start;
  state->asked = state->start;
  state->done = finished;
  state->clock.start();
  Futures::then(_client->syncHead(), this, [this, state](QFuture<qint64> f) {
    qint64 head = 0;
    try {
      head = Futures::value(f);
    } catch (...) {
      // Without the head the pull runs without progress.
    }
    state->total = head - state->start;
    _report(*state, state->start);
    bool mirrorEmpty = false;
    try {
      mirrorEmpty = _store->tagMirrorCount() == 0;
    } catch (...) {
    }
    if (!mirrorEmpty) return _pump(state);
    Futures::then(_client->fetchTagTree(), this, [this, state](QFuture<JsonList> tree) {
      // Ahead of the pages, on the writer: thousands of tags are a stall of their own, and
      // so is a copy of them. A failure leaves the mirror to the feed's tag changes.
      if (*_halt) return _pump(state);
      const std::shared_ptr<std::atomic<bool>> halt = _halt;
      state->unflushed = true;
      Futures::then(_storeWriter().run([tree, halt](LocalStore& store) {
        QFuture<JsonList> answer = tree;
        if (!*halt) store.replaceTagMirror(Futures::value(answer));
      }),
                    this, [this, state](QFuture<void> written) {
                      try {
                        written.waitForFinished();
                      } catch (...) {
                        // As above.
                      }
                      _pump(state);
                    });
    });
  });
}

// A merge on the writer's connection: the page's notes, deletions, tags and cursor in
// one transaction, so one flush to disk a page. A failed tag batch still keeps the page's
// notes, which came first; only the tags and the cursor wait for the page to be read again.
SyncEngine::Merged SyncEngine::_mergePage(LocalStore& store, const PageWrite& page,
                                         const std::shared_ptr<std::atomic<bool>>& halt) {
  Merged merged;
  if (*halt) {
    merged.skipped = true;
    return merged;
  }
  store.setCancelCheck([halt] { return halt->load(); });
  const qint64 mark = store.noteChangeMark();
  store.transaction([&] {
    store.mergeRemoteNotesBatch(page.notes, page.force);
    store.mergeRemoteNotesDeleteBatch(page.deletedNotes, page.pulledAt);
    if (page.tagsFailed) return;
    store.upsertTagsBatch(page.tags);
    store.deleteTagsFromMirror(page.deletedTags);
    if (page.pageMax <= page.cursor) return;  // nothing new: the cursor stays
    store.setCursor(page.scope, page.pageMax);
    merged.advanced = true;
  });
  merged.changes = store.noteChangesSince(mark);
  return merged;
}

void SyncEngine::_pump(const std::shared_ptr<Pull>& state) {
  if (state->over || state->fetching || state->merging >= kMergesAhead) return _settle(state);
  if (state->pages >= kMaxPagesPerRun) {  // the next run goes on
    state->over = true;
    return _settle(state);
  }
  // A feed that never ends (or a very long one) gives way after a while: the run ends
  // as a good one and the next goes on from the stored cursor.
  if (state->pages > 0 && state->clock.elapsed() >= _timing.maxRunMs) {
    if (!_disposed) _resume.start(_timing.resumeAfterMs);
    state->over = true;
    return _settle(state);
  }
  ++state->pages;
  state->fetching = true;
  Futures::then(_client->syncChanges(state->asked), this, [this, state](QFuture<Json> f) {
    const Json* page = nullptr;
    try {
      page = &Futures::value(f);
    } catch (...) {
      state->fetching = false;
      return _fail(state, std::current_exception());
    }
    _fetchPage(state, *page);
  });
}

void SyncEngine::_fetchPage(const std::shared_ptr<Pull>& state, const Json& page) {
  auto plan = std::make_shared<PagePlan>(planPage(page, state->asked));
  if (plan->stop || state->over) {
    state->fetching = false;
    state->over = true;
    return _settle(state);
  }
  auto write = std::make_shared<PageWrite>();
  write->force = state->force;
  write->scope = _client->baseUrl();
  write->cursor = state->asked;
  write->pageMax = plan->pageMax;
  write->pulledAt = nowIso();
  write->deletedNotes = plan->deletedNotes;
  write->deletedTags = plan->deletedTags;
  auto fetchTags = [this, state, plan, write]() {
    if (plan->changedTags.isEmpty()) return _enqueue(state, write, nullptr);
    Futures::then(_client->getTagsBatch(plan->changedTags), this, [this, state, write](QFuture<JsonList> f) {
      try {
        write->tags = Futures::value(f);
      } catch (...) {
        write->tagsFailed = true;
        return _enqueue(state, write, std::current_exception());
      }
      _enqueue(state, write, nullptr);
    });
  };
  if (plan->changedNotes.isEmpty()) return fetchTags();
  using Batch = CorvelClient::NotesBatch;
  Futures::then(_client->readNotesBatch(plan->changedNotes), this,
                [this, state, plan, write, fetchTags](QFuture<Batch> f) {
                  int unreadable = 0;
                  try {
                    const Batch& batch = Futures::value(f);
                    write->notes = batch.notes;
                    unreadable = batch.unreadable;
                  } catch (...) {
                    state->fetching = false;
                    return _fail(state, std::current_exception());
                  }
                  // The server sent entries that are no note: the asked ids that none of the notes
                  // answers are the ones (a note deleted meanwhile is simply not sent).
                  if (unreadable > 0) {
                    QSet<QString> arrived;
                    for (const Note& n : std::as_const(write->notes)) arrived.insert(n.id);
                    QStringList missing;
                    for (const QString& id : std::as_const(plan->changedNotes))
                      if (!arrived.contains(id)) missing.append(id);
                    if (!missing.isEmpty()) {
                      qWarning().noquote() << "sync: notes not received in a readable form:"
                                           << missing.join(QLatin1String(", "));
                      emit notesUnreadable(missing);
                    }
                  }
                  fetchTags();
                });
}

void SyncEngine::_enqueue(const std::shared_ptr<Pull>& state, const std::shared_ptr<PageWrite>& write,
                         std::exception_ptr tagError) {
  state->fetching = false;
  // A page fetched after a merge failed waits for the next run.
  if (state->over && state->error) return _settle(state);
  if (*_halt) return _fail(state, stopped());
  // The page after one whose cursor does not move, or whose tags failed, is never asked for.
  if (tagError || write->pageMax <= write->cursor) state->over = true;
  state->asked = std::max(state->asked, write->pageMax);
  ++state->merging;
  const std::shared_ptr<std::atomic<bool>> halt = _halt;
  const std::shared_ptr<std::atomic<bool>> broken = state->broken;
  const qint64 pageMax = write->pageMax;
  Futures::then(_storeWriter().run([write, halt, broken](LocalStore& store) {
    // The page's notes are let go of on the writer's thread too: hundreds of bodies.
    auto release = qScopeGuard([&] { write->notes = QList<Note>(); });
    if (*broken) {
      Merged none;
      none.skipped = true;
      return none;
    }
    try {
      return _mergePage(store, *write, halt);
    } catch (...) {
      *broken = true;
      throw;
    }
  }),
                this, [this, state, pageMax, tagError](QFuture<Merged> f) {
                  --state->merging;
                  Merged merged;
                  try {
                    merged = Futures::value(f);
                  } catch (...) {
                    return _fail(state, tagError ? tagError : std::current_exception());
                  }
                  if (merged.skipped) return _fail(state, stopped());
                  _wrote = true;
                  state->unflushed = true;
                  _checkpoint(state);
                  // The GUI thread's connection tells its readers what the writer's wrote.
                  if (merged.changes.all)
                    _store->notesWrittenElsewhere();
                  else
                    for (const QString& id : std::as_const(merged.changes.ids))
                      _store->noteWrittenElsewhere(id);
                  if (tagError) return _fail(state, tagError);
                  if (merged.advanced) {
                    state->cursor = pageMax;
                    _report(*state, state->cursor);
                  }
                  _pump(state);
                });
  _pump(state);
}

void SyncEngine::_fail(const std::shared_ptr<Pull>& state, std::exception_ptr error) {
  if (!state->error) state->error = std::move(error);
  state->over = true;
  _settle(state);
}

void SyncEngine::_checkpoint(const std::shared_ptr<Pull>& state) {
  if (state->checkpointing) return;
  if (*_halt) {  // the file is going: nothing is copied into it any more
    state->unflushed = false;
    return _settle(state);
  }
  state->checkpointing = true;
  state->unflushed = false;
  if (!_checkpointer) _checkpointer = std::make_unique<StoreWorker>(_store->filePath(), LocalStore::Access::write);
  Futures::then(_checkpointer->run([](LocalStore& store) { store.checkpoint(); }), this,
                [this, state](QFuture<void> f) {
                  state->checkpointing = false;
                  try {
                    f.waitForFinished();
                  } catch (...) {
                    // The log stays until a later checkpoint; what it holds is committed all the same.
                  }
                  if (state->unflushed && !*_halt) return _checkpoint(state);
                  _settle(state);
                });
}

void SyncEngine::_settle(const std::shared_ptr<Pull>& state) {
  if (!state->over || state->fetching || state->merging > 0 || !state->done) return;
  if (state->unflushed) return _checkpoint(state);
  if (state->checkpointing) return;
  // A failed merge may have left the writer's connection unusable: the next run opens anew.
  if (*state->broken) _writer.reset();
  const Done done = std::move(state->done);
  state->done = nullptr;
  done(state->error);
}

StoreWorker& SyncEngine::_storeWriter() {
  if (!_writer) _writer = std::make_unique<StoreWorker>(_store->filePath(), LocalStore::Access::merge);
  return *_writer;
}

void SyncEngine::stopMerges() {
  *_halt = true;
  _writer.reset();
  _checkpointer.reset();
}

void SyncEngine::_report(const Pull& state, qint64 cursor) {
  if (state.total > kProgressThreshold)
    progress.set(std::clamp(double(cursor - state.start) / double(state.total), 0.0, 1.0));
  else
    progress.set(0.0);
}
