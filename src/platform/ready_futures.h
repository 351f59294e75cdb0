#pragma once

#include <QFuture>
#include <QPromise>
#include <exception>
#include <stdexcept>
#include <utility>

// Futures that are finished when made (the answers of services that need no waiting),
// and a safe fallback for failed ones.
namespace ReadyFutures {

template <typename T>
QFuture<T> value(T v) {
  QPromise<T> promise;
  promise.start();
  promise.addResult(std::move(v));
  promise.finish();
  return promise.future();
}

inline QFuture<void> done() {
  QPromise<void> promise;
  promise.start();
  promise.finish();
  return promise.future();
}

template <typename T = void>
QFuture<T> failed(std::exception_ptr error) {
  QPromise<T> promise;
  promise.start();
  promise.setException(error);
  promise.finish();
  return promise.future();
}

template <typename T = void>
QFuture<T> failed(const char* why) {
  return failed<T>(std::make_exception_ptr(std::runtime_error(why)));
}

// `future`, or what `fallback` gives when it fails or is cancelled. Qt 6.4's onFailed
// alone reads the missing result of a cancelled future and crashes: cancellation (a
// promise dropped unfinished) is caught first.
template <typename T, typename F>
QFuture<T> recover(QFuture<T> future, F fallback) {
  return future.onCanceled(fallback).onFailed(fallback);
}

}  // namespace ReadyFutures
