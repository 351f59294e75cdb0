#pragma once

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/note.h"

class LocalNotifications;
class LocalStore;

// One notification to schedule.
struct PlannedReminder {
  QString noteId;
  QString title;  // the body line of the notification
  QDateTime at;   // UTC

  bool operator==(const PlannedReminder&) const = default;
};

// The tasks' reminders (or, without one, their due times) still to come, earliest first,
// at most Reminders::kMaxScheduled.
QList<PlannedReminder> planReminders(const QList<Note>& notes, const QDateTime& now);

// Keeps the desktop's scheduled notifications equal to the plan of the open library: each
// reconcile cancels everything and schedules the plan anew. A tapped notification opens
// its note.
class Reminders : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxScheduled = 48;

  // The process's instance, on the platform's notifications.
  static Reminders& instance();

  explicit Reminders(LocalNotifications* service, QObject* parent = nullptr);
  ~Reminders() override;

  // Prepares the service once; a failure leaves the reminders inactive for good.
  QFuture<void> init();
  // Replaces the scheduled notifications by the plan of the store's notes, read off the GUI
  // thread. Reconciles run one at a time: one asked for meanwhile runs once after it, on the
  // store given last.
  QFuture<void> reconcile(const std::shared_ptr<LocalStore>& store);
  // Asks for notification permission, once per process.
  QFuture<void> ensurePermission();

  bool isInitialized() const { return _initialized; }

  // Opens a note by id; set by the home controller.
  std::function<void(const QString& noteId)> onOpenNote;

 private:
  void openFromTap(const QString& payload);
  QFuture<void> runReconcile(const std::shared_ptr<LocalStore>& store);
  QFuture<void> schedulePlan(QList<PlannedReminder> plan);
  QFuture<void> scheduleFrom(std::shared_ptr<const QList<PlannedReminder>> plan, int index);
  void reconcileFinished();

  QPointer<LocalNotifications> _service;
  bool _initialized = false;
  bool _permissionAsked = false;
  std::optional<QFuture<void>> _initializing;
  bool _reconciling = false;
  std::weak_ptr<LocalStore> _queuedStore;
  std::shared_ptr<struct QueuedReconcile> _queued;
  QThreadPool _reads;  // the store reads of the reconciles, one at a time
};
