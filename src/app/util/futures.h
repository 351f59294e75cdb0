#pragma once

#include <QFuture>
#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/ready_futures.h"

// Small helpers for the QFuture style of the server client: every call gives a QFuture
// that is resolved on the GUI thread, failing with the call's exception.
namespace Futures {

template <typename T>
QFuture<T> ready(T value) {
  return ReadyFutures::value(std::move(value));
}

inline QFuture<void> ready() { return ReadyFutures::done(); }

// The value of a finished future, rethrowing its failure. Continuations read their
// input through this and never with takeResult(): in Qt 6.4 taking a result resets the
// shared state, so its promise later runs the continuation a second time.
template <typename T>
const T& value(QFuture<T>& f) {
  f.waitForFinished();  // rethrows the stored exception
  if (f.resultCount() < 1) throw std::runtime_error("the operation was cancelled");
  return *f.constBegin();
}

inline void value(QFuture<void>& f) { f.waitForFinished(); }

template <typename T>
QFuture<T> failed(std::exception_ptr error) {
  return ReadyFutures::failed<T>(std::move(error));
}

// Runs `make`, turning an exception it throws while building the request into a failed
// future, so that callers see every failure the same way.
template <typename T, typename F>
QFuture<T> guard(F&& make) {
  try {
    return make();
  } catch (...) {
    return failed<T>(std::current_exception());
  }
}

}  // namespace Futures
