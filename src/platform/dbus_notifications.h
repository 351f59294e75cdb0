#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <functional>

#include "platform/local_notifications.h"

class QTimer;

// org.freedesktop.Notifications over the session bus, scheduled by our own timer while
// the app runs. The schedule is kept in a file, so a notification whose time passed
// while the app was closed is shown when the service starts again.
class CORVEL_PLATFORM_EXPORT DbusNotifications : public LocalNotifications {
  Q_OBJECT
 public:
  using Clock = std::function<QDateTime()>;

  // `statePath`: where the schedule is kept; "" keeps it in memory only.
  explicit DbusNotifications(QDBusConnection bus, QString statePath, Clock clock = {},
                             QObject* parent = nullptr);
  // The session bus, the schedule under the app's data folder and the system clock.
  explicit DbusNotifications(QObject* parent = nullptr);
  ~DbusNotifications() override;

  QFuture<void> initialize() override;
  QFuture<std::optional<QString>> launchPayload() override;
  QFuture<void> requestPermission() override;
  QFuture<void> cancelAll() override;
  QFuture<void> schedule(const Request& request) override;

  QList<Request> pending() const { return _pending; }

  // The longest the timer sleeps: wall-clock jumps and suspends are noticed this soon.
  static constexpr int kMaxSleepMs = 60 * 1000;

 private slots:
  void onActionInvoked(uint id, const QString& actionKey);
  void onNotificationClosed(uint id, uint reason);

 private:
  void load();
  void save() const;
  void arm();
  void fireDue();
  void show(const Request& request);

  QDBusConnection _bus;
  QString _statePath;
  Clock _clock;
  QTimer* _timer = nullptr;
  QList<Request> _pending;
  QHash<uint, QString> _shown;  // server id -> payload
  bool _initialized = false;
};
