/*
 * Checks that Futures::then and Futures::onFailed tie a continuation to a context object: it runs
 * on that object's thread, and not at all once the object is gone. The tests start a QPromise,
 * chain onto its future, and finish it from a worker thread or drop it. They then wait through
 * TestWait, which has to let this thread take the queued answer, before they look at flags the
 * lambdas set by reference.
 */
#include <QPromise>
#include <QThread>
#include <QtTest>
#include <memory>
#include <stdexcept>

#include "app/util/futures.h"
#include "support/test_wait.h"

namespace {

// Finishes `promise` with `value` on a thread of its own, and waits for that thread.
void finishElsewhere(QPromise<int>& promise, int value) {
  // Capturing by reference is fine here because wait() returns only after the lambda has ended,
  // while both arguments are still alive.
  std::unique_ptr<QThread> worker(QThread::create([&] {
    promise.addResult(value);
    promise.finish();
  }));
  worker->start();
  worker->wait();
}

}  // namespace

class TestFuturesContext : public QObject {
  Q_OBJECT

 private slots:
  // The context goes before the future finishes, or after but before its thread took the
  // answer: nothing runs, and what was chained is cancelled.
  void contextGoneDropsTheContinuation_data() {
    QTest::addColumn<bool>("finishedFirst");
    QTest::newRow("gone before the answer") << false;
    QTest::newRow("gone with the answer queued") << true;
  }
  void contextGoneDropsTheContinuation() {
    QFETCH(bool, finishedFirst);
    QPromise<int> promise;
    promise.start();
    auto context = std::make_unique<QObject>();
    bool ran = false;
    bool failed = false;
    QFuture<int> chained = Futures::then(promise.future(), context.get(), [&](int v) {
      ran = true;
      return v;
    });
    QFuture<int> handled = Futures::onFailed(chained, context.get(), [&] {
      failed = true;
      return 0;
    });
    // The order of these three lines is the test. In the finished-first row no event is handled
    // between the worker's end and reset(), so the answer is still queued when the context goes.
    if (finishedFirst) finishElsewhere(promise, 1);
    context.reset();
    if (!finishedFirst) finishElsewhere(promise, 1);
    QVERIFY(TestWait::until([&] { return chained.isFinished() && handled.isFinished(); }));
    // A little more time after both futures finished, so that a continuation arriving late would
    // still set its flag before the checks.
    TestWait::run(20);
    QVERIFY(!ran);
    QVERIFY(!failed);
    QVERIFY(chained.isCanceled());
    QVERIFY(handled.isCanceled());
  }

  void runsOnTheContextsThread() {
    QObject context;
    QPromise<int> promise;
    promise.start();
    QThread* ranOn = nullptr;
    QFuture<int> chained = Futures::then(promise.future(), &context, [&](int v) {
      ranOn = QThread::currentThread();
      return v * 2;
    });
    finishElsewhere(promise, 21);
    // Calling result() at once would block the very thread that has to run the continuation, so
    // the wait comes first.
    QVERIFY(TestWait::until([&] { return chained.isFinished(); }));
    QCOMPARE(ranOn, QThread::currentThread());
    QCOMPARE(chained.result(), 42);
  }

  // A future already finished on the context's thread continues at once, as Qt's own does.
  void finishedOnTheSameThreadContinuesAtOnce() {
    QObject context;
    int seen = 0;
    Futures::then(Futures::ready(7), &context, [&](int v) { seen = v; });
    // There is no wait before this check on purpose: a continuation put off to the event loop
    // would leave seen at 0.
    QCOMPARE(seen, 7);
  }

  // A cancelled future (its promise dropped) reaches neither continuation, and the
  // onFailed passes the cancellation on.
  void cancelledSkipsBoth() {
    QObject context;
    bool ran = false;
    QFuture<int> done;
    {
      // Leaving the block destroys the promise unfinished, which cancels its future. The chain is
      // built before that, so the cancellation has to travel through both steps.
      QPromise<int> dropped;
      dropped.start();
      done = Futures::then(dropped.future(), &context, [&](int v) {
        ran = true;
        return v;
      });
      done = Futures::onFailed(done, &context, [&] {
        ran = true;
        return 0;
      });
    }
    QVERIFY(TestWait::until([&] { return done.isFinished(); }));
    QVERIFY(!ran);
    QVERIFY(done.isCanceled());
  }

  void failurePropagates_data() {
    QTest::addColumn<bool>("throwInContinuation");
    QTest::newRow("the future failed") << false;
    QTest::newRow("the continuation threw") << true;
  }
  void failurePropagates() {
    QFETCH(bool, throwInContinuation);
    QObject context;
    QPromise<int> promise;
    promise.start();
    QString why;
    QThread* handledOn = nullptr;
    QFuture<int> done = Futures::then(promise.future(), &context, [&](int v) {
      if (throwInContinuation) throw std::runtime_error("continuation");
      return v;
    });
    // The handler takes the exception by its type and returns a value, so the chain ends with a
    // normal result of -1 in both rows.
    done = Futures::onFailed(done, &context, [&](const std::runtime_error& e) {
      why = QString::fromUtf8(e.what());
      handledOn = QThread::currentThread();
      return -1;
    });
    std::unique_ptr<QThread> worker(QThread::create([&] {
      if (throwInContinuation) {
        promise.addResult(1);
      } else {
        promise.setException(std::make_exception_ptr(std::runtime_error("future")));
      }
      promise.finish();
    }));
    worker->start();
    worker->wait();
    QVERIFY(TestWait::until([&] { return done.isFinished(); }));
    // If the failure had not been handled, result() would throw it again here.
    QCOMPARE(done.result(), -1);
    QCOMPARE(why, throwInContinuation ? QStringLiteral("continuation") : QStringLiteral("future"));
    QCOMPARE(handledOn, QThread::currentThread());
  }
};

// Queued continuations need a running application object, but no windows, so the main without GUI
// is enough.
QTEST_GUILESS_MAIN(TestFuturesContext)
#include "tst_futures_context.moc"
