#pragma once

#include <QFuture>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QPointer>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "app/api/api_json.h"
#include "app/util/observable.h"

class CorvelClient;
class LocalStore;
class SyncService;

// Keeps one library's store and the server in step: a run pushes the dirty rows, then
// pulls the change feed page by page from the cursor kept per server and merges the
// changed notes and tags. Runs start on request, 600 ms after the last local write and
// 300 ms after the last change the live stream announced. One run at a time: a run
// asked for while one is under way is dropped.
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

  QFuture<void> run(bool full);
  void push(Done done);
  void pull(bool force, Done done);
  void nextPage(const std::shared_ptr<Pull>& state, Done done);
  void applyPage(const std::shared_ptr<Pull>& state, const Json& page, Done done);
  void report(const Pull& state, qint64 cursor);
  void finishRun(bool full, std::exception_ptr pushError, std::exception_ptr error);
  void kickPull();
  bool configured() const;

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
};
