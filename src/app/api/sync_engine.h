#pragma once

#include <QFuture>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "app/api/api_json.h"
#include "app/data/local_store.h"
#include "app/data/store_worker.h"
#include "app/util/observable.h"

class CorvelClient;
class SyncService;

// Keeps one library's store and the server in step: a run pushes the dirty rows, then
// pulls the change feed page by page from the cursor kept per server and merges the
// changed notes and tags, on a thread and connection of its own. Runs start on request,
// 600 ms after the last local write and 300 ms after the last change the live stream
// announced. One run at a time: a run asked for while one is under way is dropped.
class SyncEngine : public QObject {
  Q_OBJECT
 public:
  struct Timing {
    int writeDebounceMs = 600;
    int pullDebounceMs = 300;
    // A run takes no further page after this long; the run after it goes on from the
    // stored cursor, by itself after `resumeAfterMs` unless something starts one sooner.
    int maxRunMs = 180000;
    int resumeAfterMs = 60000;
  };
  static constexpr int kMaxPagesPerRun = 10000;
  static constexpr qint64 kProgressThreshold = 50;

  SyncEngine(CorvelClient* client, std::shared_ptr<LocalStore> store, SyncService* service,
             QObject* parent = nullptr);
  ~SyncEngine() override;

  void setTiming(const Timing& timing) { _timing = timing; }

  // One run. Never fails: a refused token shows in `unauthorized`, any other failure in
  // `lastError`. Finishes at once when disposed, unconfigured or busy.
  QFuture<void> syncNow();
  // Every part that writes notes, tasks or tags calls this after the write.
  void kickAfterLocalWrite();
  // Pulls the whole feed again from the start; fails with the run's failure.
  QFuture<void> fullResync();
  // `lastSyncedAt` from the store for the current server.
  void loadStatus();
  // Stops the timers and the live subscription; a run under way finishes and fires nothing.
  void dispose();
  // Ends the merges for good: the one that runs is rolled back (its page is read again by a
  // later engine), the queued ones are dropped, the writer's connection closes. Returns
  // once nothing writes; the run under way then fails. Before the library's file goes.
  void stopMerges();

  bool isBusy() const { return _busy; }

  Observable<bool> syncing{false};
  // ISO time of the last run against the current server whose push and pull both went through.
  Observable<std::optional<QString>> lastSyncedAt{std::nullopt};
  Observable<bool> unauthorized{false};
  Observable<double> progress{0.0};
  // The failure of the last run (a failed push included); none after a clean run.
  Observable<std::optional<QString>> lastError{std::nullopt};

 signals:
  // After a run whose pull went through.
  void synced();
  // After a run that wrote pulled rows or whose pull went through, also when it failed
  // later: what the store holds may have changed.
  void storeChanged();
  // The server named these notes on a page but sent none of them in a readable form; the
  // page went on without them.
  void notesUnreadable(const QStringList& ids);

 private:
  using Done = std::function<void(std::exception_ptr)>;
  struct Pull;
  // What one page writes, fetched on the GUI thread and merged on the writer's.
  struct PageWrite {
    bool force = false;
    QString scope;
    qint64 cursor = 0;  // the page was asked for from here
    qint64 pageMax = 0;
    QString pulledAt;
    QList<Note> notes;
    QStringList deletedNotes, deletedTags;
    JsonList tags;
    bool tagsFailed = false;
  };
  struct Merged {
    bool skipped = false;  // the merges were stopped before this page
    bool advanced = false;
    LocalStore::NoteChanges changes;
  };
  // Pages handed to the writer before the next is asked for.
  static constexpr int kMergesAhead = 2;

  QFuture<void> _run(bool full);
  void _push(Done done);
  void _pull(bool force, Done done);
  void _pump(const std::shared_ptr<Pull>& state);
  void _fetchPage(const std::shared_ptr<Pull>& state, const Json& page);
  void _enqueue(const std::shared_ptr<Pull>& state, const std::shared_ptr<PageWrite>& write, std::exception_ptr tagError);
  void _fail(const std::shared_ptr<Pull>& state, std::exception_ptr error);
  void _settle(const std::shared_ptr<Pull>& state);
  void _checkpoint(const std::shared_ptr<Pull>& state);
  StoreWorker& _storeWriter();
  static Merged _mergePage(LocalStore& store, const PageWrite& page, const std::shared_ptr<std::atomic<bool>>& halt);
  void _report(const Pull& state, qint64 cursor);
  void _finishRun(bool full, std::exception_ptr pushError, std::exception_ptr error);
  void _kickPull();
  bool _configured() const;

  QPointer<CorvelClient> _client;
  std::shared_ptr<LocalStore> _store;
  QPointer<SyncService> _service;
  Timing _timing;
  QTimer _writeDebounce;
  QTimer _pullDebounce;
  QTimer _resume;
  bool _wrote = false;  // the run under way wrote pulled rows
  QMetaObject::Connection _liveChanges;
  bool _busy = false;
  bool _disposed = false;
  std::shared_ptr<QPromise<void>> _running;
  // The pulled pages are written through a connection of the engine's own, on its thread;
  // what they put in the log is copied into the file on another, while the next pages merge.
  std::unique_ptr<StoreWorker> _writer;
  std::unique_ptr<StoreWorker> _checkpointer;
  std::shared_ptr<std::atomic<bool>> _halt = std::make_shared<std::atomic<bool>>(false);
};
