/*
 * Stands in for the notification service by answering each call with a future while keeping a log
 * of the calls. Answers are ready at once, except that schedule() hands out pending futures while
 * holdSchedules is set, and release() finishes those in the order they were made.
 */
#pragma once

#include <QList>
#include <QPromise>
#include <memory>
#include <QStringList>
#include <optional>

#include "platform/local_notifications.h"
#include "platform/ready_futures.h"

// Local notifications that record every call; taps are played with tap().
class RecordingNotifications : public LocalNotifications {
  Q_OBJECT
 public:
  using LocalNotifications::LocalNotifications;

  QFuture<void> initialize() override {
    calls << QStringLiteral("initialize");
    return failInitialize ? ReadyFutures::failed("no service") : ReadyFutures::done();
  }
  QFuture<std::optional<QString>> launchPayload() override {
    calls << QStringLiteral("launchPayload");
    return ReadyFutures::value(launch);
  }
  QFuture<void> requestPermission() override {
    calls << QStringLiteral("requestPermission");
    return ReadyFutures::done();
  }
  QFuture<void> cancelAll() override {
    calls << QStringLiteral("cancelAll");
    // Held futures stay pending here; only the accepted requests are forgotten.
    scheduled.clear();
    return ReadyFutures::done();
  }
  QFuture<void> schedule(const Request& request) override {
    calls << QStringLiteral("schedule %1").arg(request.id);
    // A refused request is in calls but not in scheduled. With failScheduleFromId 3, ids 1 and 2
    // are accepted and 3 and above fail; a negative value refuses none.
    if (failScheduleFromId >= 0 && request.id >= failScheduleFromId) return ReadyFutures::failed("scheduling refused");
    scheduled << request;
    if (!holdSchedules) return ReadyFutures::done();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    held << promise;
    return promise->future();
  }

  // Finishes the oldest held scheduling.
  void release() {
    // Needs at least one held scheduling, since takeFirst() must not run on an empty list.
    auto promise = held.takeFirst();
    promise->finish();
  }
  // A QPromise destroyed unfinished cancels its future, so the rest are finished normally first.
  ~RecordingNotifications() override {
    while (!held.isEmpty()) release();
  }

  void tap(const QString& payload) { emit tapped(payload); }

  QStringList calls;
  QList<Request> scheduled;  // since the last cancelAll
  bool failInitialize = false;
  int failScheduleFromId = -1;
  std::optional<QString> launch;
  bool holdSchedules = false;  // schedule() answers only when released
  QList<std::shared_ptr<QPromise<void>>> held;
};
