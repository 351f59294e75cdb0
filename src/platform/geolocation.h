#pragma once

#include <QFuture>
#include <QGeoCoordinate>
#include <QObject>
#include <optional>

#include "platform/platform_export.h"

// The device's position. Every operation answers on the GUI thread.
class CORVEL_PLATFORM_EXPORT Geolocation : public QObject {
  Q_OBJECT
 public:
  enum class Permission { denied, deniedForever, whileInUse, always };

  using QObject::QObject;

  virtual QFuture<Permission> checkPermission() = 0;
  virtual QFuture<Permission> requestPermission() = 0;
  virtual QFuture<bool> isServiceEnabled() = 0;
  // The last position the platform knows, or none.
  virtual QFuture<std::optional<QGeoCoordinate>> lastKnownPosition() = 0;
  // A current position at medium accuracy; fails when none comes within `timeLimitMs`.
  virtual QFuture<QGeoCoordinate> currentPosition(int timeLimitMs) = 0;
};
