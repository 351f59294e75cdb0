// Preloaded (LD_PRELOAD) into a program that bench_start starts: notes the monotonic time
// of the first paint of the widget named by $CORVEL_PROBE_WIDGET (or of one inside it),
// once that paint has gone to the screen, writes it to the file $CORVEL_PROBE_OUT and ends
// the program. The program itself is not changed.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <ctime>

namespace {

class PaintProbe : public QObject {
 public:
  explicit PaintProbe(QObject* parent)
      : QObject(parent),
        _widget(qEnvironmentVariable("CORVEL_PROBE_WIDGET", QStringLiteral("corvelApp"))),
        _out(qEnvironmentVariable("CORVEL_PROBE_OUT")) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (_seen || event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    for (QObject* o = watched; o; o = o->parent()) {
      if (o->objectName() != _widget) continue;
      _seen = true;
      // The paint of the whole window, its flush included, ends before this runs.
      QTimer::singleShot(0, this, [this] { report(); });
      break;
    }
    return false;
  }

 private:
  void report() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    QFile file(_out);
    if (file.open(QIODevice::WriteOnly))
      file.write(QByteArray::number(qint64(now.tv_sec) * 1000000000 + now.tv_nsec) + '\n');
    file.close();
    QCoreApplication::exit(0);
  }

  QString _widget;
  QString _out;
  bool _seen = false;
};

void installProbe() {
  if (qEnvironmentVariableIsEmpty("CORVEL_PROBE_OUT")) return;
  qApp->installEventFilter(new PaintProbe(qApp));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
