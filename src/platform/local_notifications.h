#pragma once

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <optional>

#include "platform/platform_export.h"

// Local notifications of the desktop: shown at a given instant while the app runs.
// Every operation answers on the GUI thread.
class CORVEL_PLATFORM_EXPORT LocalNotifications : public QObject {
  Q_OBJECT
 public:
  struct Request {
    int id = 0;
    QString title;
    QString body;
    QDateTime at;  // UTC
    QString payload;

    bool operator==(const Request&) const = default;
  };

  using QObject::QObject;

  // Prepares the service; fails when the desktop offers none. Asks no permission.
  virtual QFuture<void> initialize() = 0;
  // The payload of the notification whose tap launched the app, or none.
  virtual QFuture<std::optional<QString>> launchPayload() = 0;
  // Asks for alerts, badges and sounds; the answer is not reported.
  virtual QFuture<void> requestPermission() = 0;
  // Forgets every notification scheduled and not yet shown.
  virtual QFuture<void> cancelAll() = 0;
  // Shows the request at its instant, at once when that has passed; a request with the
  // id of a scheduled one replaces it.
  virtual QFuture<void> schedule(const Request& request) = 0;

 signals:
  // The user opened a shown notification.
  void tapped(const QString& payload);
};
