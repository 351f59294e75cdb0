// Preloaded (LD_PRELOAD) into a program that bench_start starts: notes the monotonic time
// of the first paint of each widget named in $CORVEL_PROBE_WIDGETS (comma-separated; a
// paint of a widget inside one counts for it) once that paint has gone to the screen,
// writes "name nanoseconds" lines to the file $CORVEL_PROBE_OUT when all are seen and ends
// the program. The program itself is not changed.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QTimer>
#include <QWidget>
#include <ctime>

namespace {

qint64 monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class PaintProbe : public QObject {
 public:
  explicit PaintProbe(QObject* parent)
      : QObject(parent),
        _widgets(qEnvironmentVariable("CORVEL_PROBE_WIDGETS").split(u',', Qt::SkipEmptyParts)),
        _out(qEnvironmentVariable("CORVEL_PROBE_OUT")) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    for (QObject* o = watched; o; o = o->parent()) {
      const QString name = o->objectName();
      if (!_widgets.contains(name) || _seen.contains(name)) continue;
      _seen.insert(name, 0);
      // The paint of the whole window, its flush included, ends before this runs.
      QTimer::singleShot(0, this, [this, name] { painted(name); });
    }
    return false;
  }

 private:
  void painted(const QString& name) {
    _seen[name] = monotonicNs();
    for (const QString& w : std::as_const(_widgets))
      if (!_seen.value(w)) return;
    QFile file(_out);
    if (file.open(QIODevice::WriteOnly))
      for (auto it = _seen.cbegin(); it != _seen.cend(); ++it)
        file.write(it.key().toUtf8() + ' ' + QByteArray::number(it.value()) + '\n');
    file.close();
    QCoreApplication::exit(0);
  }

  QStringList _widgets;
  QString _out;
  QHash<QString, qint64> _seen;
};

void installProbe() {
  if (qEnvironmentVariableIsEmpty("CORVEL_PROBE_OUT")) return;
  qApp->installEventFilter(new PaintProbe(qApp));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
