/*
 * Brings the platform's scheduled notifications in line with the open tasks of a store.
 * reconcile() has no effect until init() has succeeded; after that each run reads the tasks on a
 * worker thread, plans the coming reminders, cancels what was scheduled and schedules the plan one
 * entry after another. Runs do not overlap: requests made during a run collapse into one follow-up
 * run on the store named last. Taps on a notification, and a launch through one, hand their
 * payload to onOpenNote.
 */
#include "app/services/reminders.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "app/data/local_store.h"
#include "app/util/futures.h"
#include "app/util/time_utils.h"
#include "platform/local_notifications.h"
#include "platform/ready_futures.h"
#include "platform/stand_ins.h"

namespace {
const QString kReminderTitle = QStringLiteral("Task reminder");

}  // namespace

// The reconcile waiting for the running one; its callers share one future.
struct QueuedReconcile {
  // Whoever takes this out of the queue must finish the promise, or the callers that share its
  // future wait forever.
  QPromise<void> promise;
};

QList<PlannedReminder> planReminders(const QList<Note>& notes, const QDateTime& now) {
  QList<PlannedReminder> plan;
  for (const Note& note : notes) {
    const QString status = note.status.value_or(QString());
    // A note without a status is not a task; finished and cancelled tasks need no reminder.
    if (status.isEmpty() || status == QLatin1String("done") || status == QLatin1String("cancelled")) continue;
    // The reminder time alone counts when there is one, even a past one.
    const std::optional<QString> text = note.reminderAtIso ? note.reminderAtIso : note.dueAtIso;
    if (!text) continue;
    // At 10:00, a task with a reminder for 09:00 and a due time of 18:00 is left out: the due time
    // does not step in for a reminder that has passed.
    const std::optional<QDateTime> at = parseInstant(text);
    // Skips a time that cannot be parsed, and one exactly equal to `now`.
    if (!at || !(*at > now)) continue;
    plan.append({note.id, note.title.isEmpty() ? kReminderTitle : note.title, at->toUTC()});
  }
  // Sorted before the cut below, so that the earliest reminders are the ones kept. The stable sort
  // leaves tasks with equal times in the order of `notes`.
  std::stable_sort(plan.begin(), plan.end(),
                   [](const PlannedReminder& a, const PlannedReminder& b) { return a.at < b.at; });
  if (plan.size() > Reminders::kMaxScheduled) plan.resize(Reminders::kMaxScheduled);
  return plan;
}

Reminders& Reminders::instance() {
  static Reminders* reminders = new Reminders(&StandIns::notifications(), QCoreApplication::instance());
  return *reminders;
}

Reminders::Reminders(LocalNotifications* service, QObject* parent) : QObject(parent), _service(service) {
  // One thread makes the reads run one after another.
  _reads.setMaxThreadCount(1);
}

Reminders::~Reminders() {
  // Releases the callers still waiting for a follow-up run that will not happen now.
  if (_queued) _queued->promise.finish();
}

QFuture<void> Reminders::init() {
  if (_initialized) return ReadyFutures::done();
  // Calls made during initialization share the running future instead of initializing the service
  // twice.
  if (_initializing) return *_initializing;
  if (!_service) return ReadyFutures::done();
  // init() can run again after a failure; the unique connection keeps a tap from being delivered
  // twice then.
  connect(_service, &LocalNotifications::tapped, this, &Reminders::openFromTap, Qt::UniqueConnection);
  QPointer<Reminders> self(this);
  QFuture<void> running =
      _service->initialize()
          .then([service = _service] { return service ? service->launchPayload() : ReadyFutures::value(std::optional<QString>()); })
          .unwrap()
          .then([self](const std::optional<QString>& launched) {
            if (!self) return;
            if (launched && !launched->isEmpty()) {
              // In a task of its own: start-up may still be setting onOpenNote.
              QTimer::singleShot(0, self, [self, payload = *launched] {
                if (self && self->onOpenNote) self->onOpenNote(payload);
              });
            }
            // Reached just when both service calls succeeded. After a failure the flag stays
            // false, so a later init() tries again.
            self->_initialized = true;
          })
          .onCanceled([] {})
          .onFailed([] {})
          .then([self] {
            if (self) self->_initializing.reset();
          });
  // The chain may have finished while it was being built. Its last step has then already reset
  // `_initializing`, and storing the future now would leave it there for good.
  if (!running.isFinished()) _initializing = running;
  return running;
}

void Reminders::openFromTap(const QString& payload) {
  if (!payload.isEmpty() && onOpenNote) onOpenNote(payload);
}

QFuture<void> Reminders::ensurePermission() {
  if (_permissionAsked || !_service) return ReadyFutures::done();
  // Set before the answer is known, so the user is asked at most once by this object, whatever the
  // outcome.
  _permissionAsked = true;
  // A failed or cancelled request ends as a normal future, so scheduling goes ahead all the same.
  return _service->requestPermission().onCanceled([] {}).onFailed([] {});
}

QFuture<void> Reminders::reconcile(const std::shared_ptr<LocalStore>& store) {
  if (!_initialized || !store) return ReadyFutures::done();
  if (_reconciling) {
    // The last store wins: requests for A and then B during a run lead to one more run, on B, and
    // both callers' futures finish with it.
    _queuedStore = store;
    if (!_queued) {
      _queued = std::make_shared<QueuedReconcile>();
      _queued->promise.start();
    }
    return _queued->promise.future();
  }
  _reconciling = true;
  QPointer<Reminders> self(this);
  // Relies on runReconcile never failing: this step would be skipped after a failure, and
  // `_reconciling` would stay true and block later runs.
  return runReconcile(store).then([self] {
    if (self) self->reconcileFinished();
  });
}

void Reminders::reconcileFinished() {
  // Must be cleared before the call of reconcile() below, which would otherwise queue itself
  // again.
  _reconciling = false;
  if (!_queued) return;
  // Moved out of the member, so that requests made during the next run open a queue entry of their
  // own.
  auto queued = std::move(_queued);
  const auto store = _queuedStore.lock();
  _queuedStore.reset();
  // The queue does not keep the store alive. If it was closed or released meanwhile there is
  // nothing to read, and the waiting callers are simply released.
  if (!store || !store->isOpen()) {
    queued->promise.finish();
    return;
  }
  reconcile(store).then([queued] { queued->promise.finish(); });
}

// Never fails: every failure ends here, logged when it hit the scheduling.
QFuture<void> Reminders::runReconcile(const std::shared_ptr<LocalStore>& store) {
  // The path is taken here, on the caller's thread, so the worker does not touch the store object.
  QString path;
  try {
    if (!store->isOpen()) return ReadyFutures::done();
    path = store->filePath();
  } catch (...) {
    return ReadyFutures::done();
  }
  // The tasks are read on a connection of their own, off the GUI thread.
  QFuture<QList<Note>> read = QtConcurrent::run(&_reads, [path] {
    return LocalStore::openConnection(path, LocalStore::Access::read)->listReminderTasks();
  });
  QPointer<Reminders> self(this);
  // Held weakly, so that a pending read does not keep a library alive that the application has let
  // go.
  std::weak_ptr<LocalStore> reading = store;
  // The step gives a future of its own, hence the nested type; the handlers below return the same
  // type so that unwrap() can flatten it.
  QFuture<QFuture<void>> planned = Futures::then(read, this, [self, reading](const QList<Note>& notes) {
    // A library closed meanwhile keeps what was scheduled, as after a failed read.
    const auto open = reading.lock();
    if (!self || !open || !open->isOpen()) return ReadyFutures::done();
    return self->schedulePlan(planReminders(notes, currentUtc()));
  });
  // A failed read ends before schedulePlan, so cancelAll() is not reached and the earlier
  // reminders stay in place.
  return Futures::onFailed(planned, this, [] { return ReadyFutures::done(); })
      .onCanceled([] { return ReadyFutures::done(); })
      .unwrap();
}

QFuture<void> Reminders::schedulePlan(QList<PlannedReminder> planned) {
  auto plan = std::make_shared<const QList<PlannedReminder>>(std::move(planned));
  QPointer<Reminders> self(this);
  // The user is asked for permission just when there is something to schedule. An empty plan still
  // goes on to cancelAll(), which clears reminders of tasks that are done or gone.
  QFuture<void> permission = plan->isEmpty() ? ReadyFutures::done() : ensurePermission();
  QFuture<void> scheduling = permission
                                 .then([self] {
                                   if (!self || !self->_service) throw std::runtime_error("notifications gone");
                                   // Everything is cancelled first because the ids are positions
                                   // in the plan: after a plan of five, a plan of three would
                                   // replace ids 0 to 2 and leave 3 and 4 behind.
                                   return self->_service->cancelAll();
                                 })
                                 .unwrap()
                                 .then([self, plan] {
                                   if (!self) throw std::runtime_error("notifications gone");
                                   return self->scheduleFrom(plan, 0);
                                 })
                                 .unwrap();
  // The handlers go from cancelled through std::exception to anything else; each one logs and ends
  // the failure, which lets runReconcile promise not to fail.
  return scheduling.onCanceled([] { qDebug().noquote() << "reminders: reconcile failed: cancelled"; })
      .onFailed([](const std::exception& e) {
        qDebug().noquote() << QStringLiteral("reminders: reconcile failed: ") + QString::fromUtf8(e.what());
      })
      .onFailed([] { qDebug().noquote() << "reminders: reconcile failed: unknown error"; });
}

// Calls itself for the next entry once the platform has accepted the current one. A failure at
// index 2 leaves 0 and 1 scheduled and skips the rest.
QFuture<void> Reminders::scheduleFrom(std::shared_ptr<const QList<PlannedReminder>> plan, int index) {
  if (index >= plan->size() || !_service) return ReadyFutures::done();
  const PlannedReminder& r = plan->at(index);
  QPointer<Reminders> self(this);
  // The index doubles as the notification's id, and the note id travels as the payload that
  // openFromTap receives.
  return _service->schedule({index, kReminderTitle, r.title, r.at, r.noteId})
      .then([self, plan, index] {
        if (!self) throw std::runtime_error("notifications gone");
        return self->scheduleFrom(plan, index + 1);
      })
      .unwrap();
}
