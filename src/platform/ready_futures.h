#pragma once

#include <QFuture>
#include <QPromise>
#include <exception>
#include <stdexcept>
#include <utility>

// Futures that are finished when made: the answers of services that need no waiting.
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

}  // namespace ReadyFutures
