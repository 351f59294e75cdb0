#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QList>
#include <chrono>

#include "support/editor_page_harness.h"
#include "support/test_wait.h"

// Before the application object exists: a headless web engine, set up as the runner sets
// it up (the web module registers the media scheme when it is loaded; the engine, which
// the benchmarks link, has the GL contexts shared).
inline void prepareWebEngineBench() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
}

// A script's value, the event loop run freely meanwhile. QTest's waits sleep 10 ms between
// rounds of events, and the web engine's browser side runs on this thread: a page loaded
// or painted while a bench waits that way takes many times longer than in the app.
inline QVariant pageValue(QWebEnginePage* page, const QString& script, int timeoutMs = 10000) {
  bool done = false;
  QVariant result;
  page->runJavaScript(script, [&](const QVariant& value) {
    result = value;
    done = true;
  });
  if (!TestWait::until([&] { return done; }, timeoutMs)) qWarning("script did not answer: %s", qPrintable(script.left(80)));
  return result;
}

inline QVariant pageValue(WebPage* page, const QString& script, int timeoutMs = 10000) {
  return pageValue(enginePage(page), script, timeoutMs);
}

// Waits until the page's `condition` holds, asking every 5 ms (asking without a pause would
// keep the page's main thread busy with the questions); false after `timeoutMs`.
inline bool pageWaitFor(QWebEnginePage* page, const QString& condition, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!pageValue(page, condition, timeoutMs).toBool()) {
    if (clock.elapsed() > timeoutMs) return false;
    TestWait::run(5);
  }
  return true;
}

inline bool pageWaitFor(WebPage* page, const QString& condition, int timeoutMs) {
  return pageWaitFor(enginePage(page), condition, timeoutMs);
}

// Milliseconds since the epoch, to the microsecond: the clock the page's
// performance.timeOrigin + performance.now() reads too, so that a time taken in this
// process and one taken in the page's renderer can be compared.
inline double epochMillis() {
  using namespace std::chrono;
  return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

// The proportional set size of one process, in MB.
inline double processPssMb(qint64 pid) {
  QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
  if (!rollup.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& row : rollup.readAll().split('\n'))
    if (row.startsWith("Pss:")) return row.mid(4).trimmed().split(' ').first().toDouble() / 1024.0;
  return 0;
}

// The proportional set size of a process and all its descendants (the web engine's
// zygote, renderers and utility processes), in MB: what the whole program costs the
// machine, shared pages split among their sharers.
inline double processTreePssMb(qint64 root) {
  QHash<qint64, QList<qint64>> children;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool numeric = false;
    const qint64 pid = entry.toLongLong(&numeric);
    if (!numeric) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    // "pid (name) state ppid ...": the name may hold spaces, so the fields after its ")".
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1) children[fields.at(1).toLongLong()].append(pid);
  }
  double mb = 0;
  QList<qint64> pending{root};
  while (!pending.isEmpty()) {
    const qint64 pid = pending.takeLast();
    pending += children.value(pid);
    mb += processPssMb(pid);
  }
  return mb;
}
