/*
 * Answers location queries from a Qt position source. Each currentPosition call adds a waiter with
 * its own promise and deadline timer, and all waiters share the one source. A valid position
 * completes every waiter at once, a source failure fails them all, and a timer fails only its own.
 * The other queries return futures that are already finished.
 */
#include "platform/qt_geolocation.h"

#include <QTimer>
#include <stdexcept>

#include "platform/ready_futures.h"


QtGeolocation::QtGeolocation(QGeoPositionInfoSource* source, QObject* parent)
    : Geolocation(parent), _source(source) {
  if (!_source) return;
  // Ownership passes to this object, so the source is deleted with it.
  _source->setParent(this);
  _source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
  connect(_source, &QGeoPositionInfoSource::positionUpdated, this, &QtGeolocation::onPosition);
  connect(_source, &QGeoPositionInfoSource::errorOccurred, this, &QtGeolocation::onError);
}

QtGeolocation::QtGeolocation(QObject* parent)
    : QtGeolocation(QGeoPositionInfoSource::createDefaultSource(nullptr), parent) {}

// Callers still waiting get an error with a reason; a promise dropped unfinished would only cancel
// their futures.
QtGeolocation::~QtGeolocation() {
  for (Waiter& w : _waiters) finish(w, nullptr, "location service closed");
}

// The desktop grants location to every program that has a source; none means off.
QFuture<Geolocation::Permission> QtGeolocation::checkPermission() {
  return ReadyFutures::value(_source ? Permission::whileInUse : Permission::denied);
}

QFuture<Geolocation::Permission> QtGeolocation::requestPermission() { return checkPermission(); }

QFuture<bool> QtGeolocation::isServiceEnabled() {
  // Only these two errors count as switched off; after any other error the service still reads as
  // enabled.
  const bool on = _source && _source->error() != QGeoPositionInfoSource::AccessError &&
                  _source->error() != QGeoPositionInfoSource::ClosedError;
  return ReadyFutures::value(on);
}

QFuture<std::optional<QGeoCoordinate>> QtGeolocation::lastKnownPosition() {
  std::optional<QGeoCoordinate> fix;
  if (_source) {
    const QGeoPositionInfo info = _source->lastKnownPosition();
    if (info.isValid() && info.coordinate().isValid()) fix = info.coordinate();
  }
  return ReadyFutures::value(fix);
}

QFuture<QGeoCoordinate> QtGeolocation::currentPosition(int timeLimitMs) {
  auto promise = std::make_shared<QPromise<QGeoCoordinate>>();
  promise->start();
  QFuture<QGeoCoordinate> future = promise->future();
  if (!_source) {
    promise->setException(std::make_exception_ptr(std::runtime_error("location service off")));
    promise->finish();
    return future;
  }
  auto* deadline = new QTimer(this);
  deadline->setSingleShot(true);
  // The waiter is listed before the update is requested, so an answer raised during requestUpdate
  // would reach it too.
  _waiters.append({promise, deadline});
  connect(deadline, &QTimer::timeout, this, [this, deadline] {
    for (qsizetype i = 0; i < _waiters.size(); ++i) {
      // The timer's pointer identifies the waiter, since indexes shift as others finish.
      if (_waiters[i].deadline != deadline) continue;
      Waiter w = _waiters.takeAt(i);
      finish(w, nullptr, "location request timed out");
      return;
    }
  });
  deadline->start(timeLimitMs);
  _source->requestUpdate(timeLimitMs);
  return future;
}

void QtGeolocation::onPosition(const QGeoPositionInfo& info) {
  // An invalid position is ignored and the callers go on waiting until a good one or their
  // deadline.
  if (!info.isValid() || !info.coordinate().isValid()) return;
  const QGeoCoordinate fix = info.coordinate();
  QList<Waiter> waiters;
  // The list is emptied first: finishing a promise may run code that calls currentPosition again,
  // and its new waiter must not land in the list being walked.
  waiters.swap(_waiters);
  for (Waiter& w : waiters) finish(w, &fix, nullptr);
}

void QtGeolocation::onError(QGeoPositionInfoSource::Error error) {
  if (error == QGeoPositionInfoSource::UpdateTimeoutError) {
    // Each caller keeps its own deadline; ask again for whoever still waits.
    int longest = 0;
    // With 2000 ms and 5000 ms left, the source is asked again for 5000 ms. If the result is 0,
    // nobody waits or the timers are due, and they fail their own callers.
    for (const Waiter& w : _waiters) longest = std::max(longest, w.deadline->remainingTime());
    if (longest > 0) _source->requestUpdate(longest);
    return;
  }
  QList<Waiter> waiters;
  waiters.swap(_waiters);
  for (Waiter& w : waiters) finish(w, nullptr, "location service failed");
}

void QtGeolocation::finish(Waiter& waiter, const QGeoCoordinate* fix, const char* why) {
  // finish() may be running inside this timer's own timeout, so the timer is deleted later rather
  // than here.
  waiter.deadline->stop();
  waiter.deadline->deleteLater();
  if (fix)
    waiter.promise->addResult(*fix);
  else
    waiter.promise->setException(std::make_exception_ptr(std::runtime_error(why)));
  waiter.promise->finish();
}
