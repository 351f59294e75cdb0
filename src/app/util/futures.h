#pragma once

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <exception>
#include <stdexcept>
#include <type_traits>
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

namespace Detail {

// Finishes `to` as the finished `from`: its results, its failure or its cancellation.
template <typename T>
void pass(QFuture<T>& from, QPromise<T>& to) {
  try {
    from.waitForFinished();
  } catch (...) {
    to.setException(std::current_exception());
    to.finish();
    return;
  }
  if (from.isCanceled()) {
    to.future().cancel();
  } else if constexpr (!std::is_void_v<T>) {
    for (auto it = from.constBegin(); it != from.constEnd(); ++it) to.addResult(*it);
  }
  to.finish();
}

template <typename T>
bool failed(QFuture<T>& finished) {
  try {
    finished.waitForFinished();
    return false;
  } catch (...) {
    return true;
  }
}

template <typename>
struct Of;
template <typename U>
struct Of<QFuture<U>> {
  using type = U;
};

// Once `future` finishes and while `context` lives, `attach` is given a finished copy of it
// on `context`'s thread, and what it makes from that (at once) is the future returned.
// With `context` gone by then, nothing is attached and the future returned is cancelled.
template <typename T, typename Attach>
auto onContext(QFuture<T> future, QObject* context, Attach attach) {
  using Made = std::invoke_result_t<Attach&, QFuture<T>>;
  using U = typename Of<Made>::type;
  QPromise<U> out;
  QFuture<U> result = out.future();
  out.start();
  future.then(QtFuture::Launch::Sync, [guard = QPointer<QObject>(context), out = std::move(out),
                                       attach = std::move(attach)](QFuture<T> done) mutable {
    if (!guard) {
      out.future().cancel();
      out.finish();
      return;
    }
    // Dropped with `context` before it runs, the call's promise is cancelled.
    QMetaObject::invokeMethod(guard.data(),
                              [out = std::move(out), attach = std::move(attach), done]() mutable {
                                QPromise<T> copy;
                                copy.start();
                                pass(done, copy);
                                Made made = attach(copy.future());
                                pass(made, out);
                              });
  });
  return result;
}

}  // namespace Detail

// `future.then(context, f)` and `future.onFailed(context, f)` as Qt 6.4's release build
// runs them: `f` on `context`'s thread, and never once `context` is gone (the future made
// is cancelled then). Qt's debug build asserts instead when the context has gone by the
// time `future` finishes; and its onFailed reads the missing result of a cancelled
// future, which this onFailed passes on cancelled.
template <typename T, typename F>
auto then(QFuture<T> future, QObject* context, F&& f) {
  return Detail::onContext(std::move(future), context, [f = std::forward<F>(f)](QFuture<T> ready) mutable {
    return ready.then(QtFuture::Launch::Sync, std::move(f));
  });
}

template <typename T, typename F>
QFuture<T> onFailed(QFuture<T> future, QObject* context, F&& f) {
  return Detail::onContext(std::move(future), context,
                           [f = std::forward<F>(f)](QFuture<T> ready) mutable -> QFuture<T> {
                             if (ready.isCanceled() && !Detail::failed(ready)) return ready;
                             return ready.onFailed(std::move(f));
                           });
}

}  // namespace Futures
