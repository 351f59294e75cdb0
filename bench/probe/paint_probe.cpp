// Preloaded (LD_PRELOAD) into a program that bench_start starts: notes the monotonic time
// of the first paint of each widget named in $CORVEL_PROBE_WIDGETS (comma-separated; a
// paint of a widget inside one counts for it) once that paint has gone to the screen. A
// name ending in ":rows" names an item view whose paint counts only once it shows a row
// (a paint of an empty list does not). The program itself is not changed.
//
// Once all have painted, the probe watches the main thread's event loop: a timer due every
// millisecond notes each gap over 16 ms between its ticks (a stall). The program is
// interactive from the end of the last stall that is followed by $CORVEL_PROBE_QUIET_MS
// (default 3000) without one, or from the paint when no stall follows it; the watch gives
// up $CORVEL_PROBE_LIMIT_MS (default 20000) after the paint. Then the probe writes
// "name nanoseconds" lines to the file $CORVEL_PROBE_OUT: one per widget, "interactive"
// (the time above) and "stall" (the longest stall after the paint, as a duration), then
// "pss" (the proportional set size of the program and every process it started, in
// bytes, at that time), and
// ends the program. With $CORVEL_PROBE_MAPPED set it also writes "mapped-at-paint" and
// "mapped": how many of the program's mappings (/proc/self/maps) name a file whose path
// holds that text, at the paint and at the end. With $CORVEL_PROBE_TRACE set it also tells on stderr the time of the
// paint and every gap of the loop over 4 ms after it, to line them up with a program's
// own trace.
#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <cstdio>
#include <ctime>

namespace {

constexpr qint64 kStallNs = 16'000'000;

qint64 monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

qint64 envMs(const char* name, qint64 fallback) {
  bool ok = false;
  const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
  return ok ? value : fallback;
}

// Whether `view` shows its first row in its viewport. Asked after a paint: a layout still
// pending then (which the paint did not show) is done here.
bool showsRows(const QAbstractItemView* view) {
  const QAbstractItemModel* model = view->model();
  if (!model || model->rowCount(view->rootIndex()) == 0) return false;
  const QRect first = view->visualRect(model->index(0, 0, view->rootIndex()));
  return !first.isEmpty() && first.intersects(view->viewport()->rect());
}

// The Pss line of /proc/<pid>/smaps_rollup, in bytes; 0 when it cannot be read.
qint64 pssBytes(const QString& pid) {
  QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
  if (!rollup.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : rollup.readAll().split('\n'))
    if (line.startsWith("Pss:")) return line.mid(4).trimmed().split(' ').value(0).toLongLong() * 1024;
  return 0;
}

// This process and all its descendants (the web engine's helpers among them).
qint64 treePssBytes() {
  QHash<QString, QString> parentOf;
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    if (pid.isEmpty() || !pid.at(0).isDigit()) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray text = stat.readAll();
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const QList<QByteArray> after = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (after.size() > 1) parentOf.insert(pid, QString::fromLatin1(after.at(1)));
  }
  QSet<QString> tree{QString::number(QCoreApplication::applicationPid())};
  for (bool grew = true; grew;) {
    grew = false;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it)
      if (!tree.contains(it.key()) && tree.contains(it.value())) {
        tree.insert(it.key());
        grew = true;
      }
  }
  qint64 total = 0;
  for (const QString& pid : tree) total += pssBytes(pid);
  return total;
}

// The lines of /proc/self/maps whose file path holds `text`.
qint64 mappedLines(const QString& text) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (text.isEmpty() || !maps.open(QIODevice::ReadOnly)) return 0;
  return maps.readAll().count(text.toUtf8());
}

class PaintProbe : public QObject {
 public:
  explicit PaintProbe(QObject* parent) : QObject(parent), _out(qEnvironmentVariable("CORVEL_PROBE_OUT")) {
    for (const QString& spec : qEnvironmentVariable("CORVEL_PROBE_WIDGETS").split(u',', Qt::SkipEmptyParts)) {
      const bool rows = spec.endsWith(QLatin1String(":rows"));
      const QString name = rows ? spec.chopped(5) : spec;
      _widgets.append(name);
      if (rows) _needRows.insert(name, true);
    }
    _quietNs = envMs("CORVEL_PROBE_QUIET_MS", 3000) * 1000000;
    _limitNs = envMs("CORVEL_PROBE_LIMIT_MS", 20000) * 1000000;
    _tick.setInterval(1);
    _tick.setTimerType(Qt::PreciseTimer);
    connect(&_tick, &QTimer::timeout, this, &PaintProbe::ticked);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    // The window's repaint, its flush included, ends before the event loop delivers its
    // next timer or queued call: the paints seen are noted at the first of those, before
    // whatever the program itself queued behind the paint runs.
    if ((type == QEvent::Timer || type == QEvent::MetaCall) && !_pending.isEmpty()) notePainted();
    if (type != QEvent::Paint || !watched->isWidgetType()) return false;
    for (QObject* o = watched; o; o = o->parent()) {
      const QString name = o->objectName();
      if (!_widgets.contains(name) || _seen.contains(name) || _pending.contains(name)) continue;
      auto* view = qobject_cast<QAbstractItemView*>(o);
      if (_needRows.contains(name) && (!view || view->viewport() != watched)) continue;
      // A queued call of its own, in case the program queues nothing.
      if (_pending.isEmpty()) QTimer::singleShot(0, this, [] {});
      _pending.insert(name, view);
    }
    return false;
  }

 private:
  void notePainted() {
    const qint64 now = monotonicNs();
    const QHash<QString, QPointer<QAbstractItemView>> pending = std::exchange(_pending, {});
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
      if (_needRows.contains(it.key()) && (!it.value() || !showsRows(it.value()))) continue;
      _seen[it.key()] = now;
    }
    if (_tick.isActive()) return;
    for (const QString& w : std::as_const(_widgets))
      if (!_seen.value(w)) return;
    _paintedAt = _lastTick = _interactive = now;
    _mappedAtPaint = mappedLines(_mapped);
    if (qEnvironmentVariableIsSet("CORVEL_PROBE_TRACE")) std::fprintf(stderr, "probe: painted at %lld ms (monotonic)\n", _paintedAt / 1000000);
    _tick.start();
  }

  void ticked() {
    const qint64 now = monotonicNs();
    if (qEnvironmentVariableIsSet("CORVEL_PROBE_TRACE") && now - _lastTick > 4000000)
      std::fprintf(stderr, "probe: gap %.1f ms ending %.1f ms after the paint\n", (now - _lastTick) / 1e6, (now - _paintedAt) / 1e6);
    if (now - _lastTick > kStallNs) {
      _interactive = now;
      _longest = std::max(_longest, now - _lastTick);
    }
    _lastTick = now;
    if (now - _interactive >= _quietNs || now - _paintedAt >= _limitNs) finish();
  }

  void finish() {
    _tick.stop();
    QFile file(_out);
    if (file.open(QIODevice::WriteOnly)) {
      for (auto it = _seen.cbegin(); it != _seen.cend(); ++it)
        file.write(it.key().toUtf8() + ' ' + QByteArray::number(it.value()) + '\n');
      file.write("interactive " + QByteArray::number(_interactive) + '\n');
      file.write("stall " + QByteArray::number(_longest) + '\n');
      file.write("pss " + QByteArray::number(treePssBytes()) + '\n');
      if (!_mapped.isEmpty()) {
        file.write("mapped-at-paint " + QByteArray::number(_mappedAtPaint) + '\n');
        file.write("mapped " + QByteArray::number(mappedLines(_mapped)) + '\n');
      }
    }
    file.close();
    QCoreApplication::exit(0);
  }

  QStringList _widgets;
  QHash<QString, bool> _needRows;
  QString _out;
  const QString _mapped = qEnvironmentVariable("CORVEL_PROBE_MAPPED");
  qint64 _mappedAtPaint = 0;
  QHash<QString, qint64> _seen;
  QHash<QString, QPointer<QAbstractItemView>> _pending;  // painted, not yet noted
  QTimer _tick;
  qint64 _quietNs = 0, _limitNs = 0;
  qint64 _paintedAt = 0, _lastTick = 0, _interactive = 0, _longest = 0;
};

void installProbe() {
  if (qEnvironmentVariableIsEmpty("CORVEL_PROBE_OUT")) return;
  qApp->installEventFilter(new PaintProbe(qApp));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
