/*
 * Declares a location service that serves any number of waiting callers from one position source,
 * with a time limit for each caller.
 */
#pragma once

#include <QGeoPositionInfoSource>
#include <QList>
#include <QPromise>
#include <memory>

#include "platform/geolocation.h"

class QTimer;

// Qt Positioning. Without a position source (no plug-in, no service) location is off.
class CORVEL_PLATFORM_EXPORT QtGeolocation : public Geolocation {
  Q_OBJECT
 public:
  // Takes `source` (none: location is off).
  explicit QtGeolocation(QGeoPositionInfoSource* source, QObject* parent = nullptr);
  // QGeoPositionInfoSource::createDefaultSource().
  explicit QtGeolocation(QObject* parent = nullptr);
  ~QtGeolocation() override;

  QFuture<Permission> checkPermission() override;
  QFuture<Permission> requestPermission() override;
  QFuture<bool> isServiceEnabled() override;
  QFuture<std::optional<QGeoCoordinate>> lastKnownPosition() override;
  QFuture<QGeoCoordinate> currentPosition(int timeLimitMs) override;

 private:
  // One pending currentPosition call. The promise is shared because QPromise cannot be copied,
  // while the list's elements should be.
  struct Waiter {
    std::shared_ptr<QPromise<QGeoCoordinate>> promise;
    // A child of the QtGeolocation; finish() stops it and schedules its deletion.
    QTimer* deadline;
  };
  void onPosition(const QGeoPositionInfo& info);
  void onError(QGeoPositionInfoSource::Error error);
  // Ends one waiter: with `fix` when it is not null, otherwise with a runtime_error that carries
  // `why`. The caller takes the waiter off the list.
  void finish(Waiter& waiter, const QGeoCoordinate* fix, const char* why);

  QGeoPositionInfoSource* _source = nullptr;
  QList<Waiter> _waiters;
};
