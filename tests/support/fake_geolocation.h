/*
 * Answers permission, service and last-position questions at once from plain fields, but keeps
 * each current-position request in `waiting` until the test calls answer() or fail(), oldest
 * first. Most questions are logged in `calls`, so a test can check their order.
 */
#pragma once

#include <QList>
#include <QPromise>
#include <memory>

#include "platform/geolocation.h"
#include "platform/ready_futures.h"

// A position source the test drives: permission, service switch, a last known position
// and current-position requests that wait until the test answers them.
class FakeGeolocation : public Geolocation {
  Q_OBJECT
 public:
  using Geolocation::Geolocation;
  // Requests still open end with an exception, so code waiting on them gets an error and not a
  // silently cancelled future.
  ~FakeGeolocation() override {
    while (!waiting.isEmpty()) fail();
  }

  QFuture<Permission> checkPermission() override {
    calls << QStringLiteral("checkPermission");
    return ReadyFutures::value(permission);
  }
  QFuture<Permission> requestPermission() override {
    calls << QStringLiteral("requestPermission");
    // Stored before answering, so a later checkPermission() agrees with the outcome of the
    // request.
    permission = permissionAfterRequest;
    return ReadyFutures::value(permission);
  }
  QFuture<bool> isServiceEnabled() override { return ReadyFutures::value(serviceEnabled); }
  QFuture<std::optional<QGeoCoordinate>> lastKnownPosition() override {
    calls << QStringLiteral("lastKnownPosition");
    return ReadyFutures::value(lastKnown);
  }
  QFuture<QGeoCoordinate> currentPosition(int timeLimitMs) override {
    // The limit is only logged, as in "currentPosition 5000"; no timer runs, and a timeout happens
    // when the test calls fail().
    calls << QStringLiteral("currentPosition %1").arg(timeLimitMs);
    // QPromise can only be moved, so it is shared to fit in a copyable list.
    auto promise = std::make_shared<QPromise<QGeoCoordinate>>();
    promise->start();
    waiting << promise;
    return promise->future();
  }

  // Answers the oldest waiting request.
  void answer(const QGeoCoordinate& fix) {
    // Needs a waiting request, since takeFirst() must not be called on an empty list. The request
    // leaves the list before it finishes, so a continuation that asks again queues behind the
    // others.
    auto promise = waiting.takeFirst();
    promise->addResult(fix);
    promise->finish();
  }
  void fail() {
    auto promise = waiting.takeFirst();
    promise->setException(std::make_exception_ptr(std::runtime_error("timed out")));
    promise->finish();
  }

  Permission permission = Permission::whileInUse;
  Permission permissionAfterRequest = Permission::whileInUse;
  bool serviceEnabled = true;
  std::optional<QGeoCoordinate> lastKnown;
  QStringList calls;
  QList<std::shared_ptr<QPromise<QGeoCoordinate>>> waiting;
};
