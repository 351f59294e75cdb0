/*
 * Computes text diffs by running a script on a separate thread and hands the result back as a
 * future. Each call to run() posts a job to the host object living in that thread; the job loads
 * the script engine if needed, calls the diff function and turns its array into segments. The
 * engine is made and used only there. A failure travels to the caller as an exception in the
 * future.
 */
#include "app/services/diff_worker.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QPromise>
#include <QtDebug>
#include <memory>
#include <stdexcept>

#include "app/util/assets.h"

namespace {

QLoggingCategory::CategoryFilter previousFilter = nullptr;

// The reference code declares some variables after their first use (legal, hoisted):
// the engine's compiler would warn about it on every start.
void quietCompiler(QLoggingCategory* category) {
  // The filter that was installed before decides first; only the warning level of this one
  // category is then overruled.
  if (previousFilter) previousFilter(category);
  if (qstrcmp(category->categoryName(), "qt.qml.compiler") == 0) category->setEnabled(QtWarningMsg, false);
}

// The engine of the worker thread with the diff code loaded; made there on first use.
class DiffHost : public QObject {
 public:
  QJSValue function() {
    // A failed load is remembered too: the engine exists but _function stays undefined, so later
    // jobs fail at once in compute() without reading the script or logging again.
    if (_engine) return _function;
    // A child object must be made in its parent's thread, so this may run only after the host has
    // been moved to the worker thread.
    _engine = new QJSEngine(this);
    const auto source = Assets::read(QStringLiteral("js/diff.js"));
    if (!source) {
      qWarning() << "version diff: the diff script is missing";
      return _function;
    }
    // The category filter is shared by the whole process, so it is replaced only while the script
    // is evaluated and then put back.
    previousFilter = QLoggingCategory::installFilter(quietCompiler);
    const QJSValue result = _engine->evaluate(QString::fromUtf8(*source), QStringLiteral("diff.js"));
    QLoggingCategory::installFilter(previousFilter);
    if (result.isError()) {
      qWarning() << "version diff: the diff script failed:" << result.toString();
      return _function;
    }
    _function = _engine->globalObject().property(QStringLiteral("CorvelDiff")).property(QStringLiteral("diffSegments"));
    return _function;
  }

 private:
  QJSEngine* _engine = nullptr;
  // Being a member, it is destroyed before the QObject base deletes the child engine, so the value
  // never outlives its engine.
  QJSValue _function;
};

// Expects an array of [operation, text] pairs from the script and throws on anything else; run()
// carries the exception over to the caller's thread.
QList<DiffSegment> compute(DiffHost& host, const QString& oldText, const QString& newText, const DiffLimits& limits) {
  QJSValue function = host.function();
  if (!function.isCallable()) throw std::runtime_error("the diff code is not available");
  const QJSValue result =
      function.call({QJSValue(oldText), QJSValue(newText), QJSValue(limits.timeoutSeconds), QJSValue(limits.clockStepMs)});
  if (result.isError() || !result.isArray()) throw std::runtime_error(("the diff failed: " + result.toString()).toStdString());
  QList<DiffSegment> segments;
  const int length = result.property(QStringLiteral("length")).toInt();
  segments.reserve(length);
  for (int i = 0; i < length; ++i) {
    const QJSValue pair = result.property(i);
    const int op = pair.property(0).toInt();
    // Only the sign of the operation counts: -3 becomes -1, 5 becomes 1, and 0 stays 0.
    segments.append({op < 0 ? -1 : (op > 0 ? 1 : 0), pair.property(1).toString()});
  }
  return segments;
}

}  // namespace

DiffWorker& DiffWorker::instance() {
  // The application object owns the worker and deletes it, which ends the thread; it must
  // therefore exist before the first call.
  static DiffWorker* worker = new DiffWorker(QCoreApplication::instance());
  return *worker;
}

// The host gets no parent, because an object with a parent cannot be moved to another thread. It
// is deleted in its own thread when that finishes, and the engine with it.
DiffWorker::DiffWorker(QObject* parent) : QObject(parent), _host(new DiffHost) {
  _thread.setObjectName(QStringLiteral("version diff"));
  _host->moveToThread(&_thread);
  connect(&_thread, &QThread::finished, _host, &QObject::deleteLater);
  _thread.start();
}

DiffWorker::~DiffWorker() {
  // quit() lets a running diff come to its end, and wait() blocks until then; destroying a QThread
  // that still runs would abort the program.
  _thread.quit();
  _thread.wait();
}

QFuture<QList<DiffSegment>> DiffWorker::run(const QString& oldText, const QString& newText, const DiffLimits& limits) {
  // QPromise can only be moved; the shared pointer lets the posted lambda be copied and keeps the
  // promise alive until the job has run.
  auto promise = std::make_shared<QPromise<QList<DiffSegment>>>();
  promise->start();
  QFuture<QList<DiffSegment>> future = promise->future();
  auto* host = static_cast<DiffHost*>(_host);
  QMetaObject::invokeMethod(
      host,
      [host, promise, oldText, newText, limits] {
        try {
          promise->addResult(compute(*host, oldText, newText, limits));
        } catch (...) {
          // No exception may leave a function called by the Qt event loop. finish() follows in
          // both cases, so the future ends either way.
          promise->setException(std::current_exception());
        }
        promise->finish();
      },
      Qt::QueuedConnection);
  return future;
}
