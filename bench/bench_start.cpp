// bench-options: LIBS Qt6::Widgets DEPENDS corvel App corvel_paint_probe
// Cold start of the real `corvel` program, offscreen, from the moment this program asks for
// it to be started (fork and exec, the dynamic loader's work included): to the
// first paint of App's root view in the main window, to the first paint of the note list
// with rows in it, and to the time the main thread is interactive (its event loop answers
// within 16 ms and stays so; see probe/paint_probe.cpp), and the memory (PSS) of it and its
// helper processes then; with an empty library and with the libraries of 10,000 and
// 100,000 notes, and of 1,000,000 when it was made (bench_make_data --huge). The reference is a bare Qt program started the same way that
// reads the top of the list and the tag counts of the same file with bare SQLite, then
// paints a window of the same size. The times come from a probe preloaded into both
// programs (probe/paint_probe.cpp), so neither is changed for the measurement. The home is
// past the welcome screen, so the main window with its note list is what shows.
//   bench_start
//   bench_start --reference [library]   (the reference program)
//   bench_start --selftest              (the probe against a program that stalls on purpose)

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <utility>

#include "platform/key_value_store.h"
#include "support/bare_sqlite.h"
#include "support/bench_data.h"
#include "support/bench_home.h"
#include "support/bench_report.h"

namespace {

qint64 monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int reference(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() > 2) {
    // What the start-up reads before its first frame: the top of the list (its first 120
    // rows without bodies) and the tag counts.
    BareSqlite bare(args.at(2));
    BareSqlite::drain(bare.prepare(
        "SELECT id, title, slug, tags, published, pinned, status, due_at, reminder_at, priority, created_at, "
        "updated_at, published_at, lat, lon, location_at, created_lat, created_lon FROM notes WHERE deleted = 0 "
        "ORDER BY pinned DESC, updated_at DESC LIMIT 120"));
    BareSqlite::drain(bare.prepare("SELECT tags FROM notes WHERE deleted = 0"));
  }
  QWidget window;
  window.resize(1240, 840);
  auto* layout = new QVBoxLayout(&window);
  auto* content = new QLabel(QStringLiteral("Notes"), &window);
  content->setObjectName(QStringLiteral("referenceContent"));
  layout->addWidget(content);
  window.show();
  return app.exec();
}

// Runs a function once, at the first paint of the object it watches.
class OnFirstPaint : public QObject {
 public:
  OnFirstPaint(QObject* watched, std::function<void()> work) : QObject(watched), _work(std::move(work)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && _work) std::exchange(_work, {})();
    return false;
  }

 private:
  std::function<void()> _work;
};

// A window that holds its main thread twice on purpose once it has painted, each time
// from inside a timer as real work would: 50 ms from 300 ms after the paint, 30 ms from
// 600 ms after it.
int staller(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(400, 300);
  auto* layout = new QVBoxLayout(&window);
  auto* content = new QLabel(QStringLiteral("Stalls"), &window);
  content->setObjectName(QStringLiteral("stallContent"));
  layout->addWidget(content);
  const auto hold = [](int ms) {
    const qint64 until = monotonicNs() + qint64(ms) * 1000000;
    while (monotonicNs() < until) {
    }
  };
  new OnFirstPaint(content, [&window, hold] {
    QTimer::singleShot(300, &window, [hold] { hold(50); });
    QTimer::singleShot(600, &window, [hold] { hold(30); });
  });
  window.show();
  return app.exec();
}

// Drops the file's pages from the page cache (written out first: dirty pages stay), so the
// next start reads it from the disk.
void dropFromPageCache(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

// One start of a program in a fresh home holding the library, if any (from a cold page
// cache when `cold`); "%library%" in the
// arguments becomes the path of the home's copy. Answers the milliseconds from the start of
// the process to the first paint of each of the widgets (named as the probe takes them,
// ":rows" included) and to "interactive", and the longest stall after the paint as
// "stall"; nothing when one never painted.
QHash<QString, double> start(const QString& program, QStringList args, const QStringList& widgets,
                             const QString& library, bool cold) {
  BenchHome home;
  // The largest library is linked: a start writes none of its notes.
  if (!library.isEmpty())
    home.installLibrary(library, QStringLiteral("corvel.db"), library == BenchData::libraryFile(BenchData::kHuge));
  if (cold && !library.isEmpty())
    for (const char* suffix : {"", "-wal"}) dropFromPageCache(home.documentsDir() + QStringLiteral("/corvel.db") + QLatin1String(suffix));
  args.replaceInStrings(QStringLiteral("%library%"), home.documentsDir() + QStringLiteral("/corvel.db"));
  {
    // Past the welcome screen: the main window, as every start after the first shows it.
    KeyValueStore prefs(home.configDir() + QStringLiteral("/corvel.conf"));
    prefs.setBool(QStringLiteral("welcomeSeen"), true);
    prefs.sync();
  }
  const QString probeOut = home.path() + QStringLiteral("/first-paint");
  QProcessEnvironment env = home.environment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
  env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
  env.insert(QStringLiteral("LD_PRELOAD"), QCoreApplication::applicationDirPath() + QStringLiteral("/libcorvel_paint_probe.so"));
  env.insert(QStringLiteral("CORVEL_PROBE_OUT"), probeOut);
  env.insert(QStringLiteral("CORVEL_PROBE_WIDGETS"), widgets.join(u','));
  // No session bus: the keyring's absence is then found at once, as on a headless box.
  env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  const qint64 started = monotonicNs();
  process.start(program, args);
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
  }
  // With CORVEL_PROBE_TRACE set the probe tells each gap of the event loop over 4 ms.
  if (qEnvironmentVariableIsSet("CORVEL_PROBE_TRACE")) std::fputs(process.readAll().constData(), stderr);
  QHash<QString, double> painted;
  QFile out(probeOut);
  if (out.open(QIODevice::ReadOnly))
    for (const QByteArray& line : out.readAll().split('\n')) {
      const QList<QByteArray> fields = line.split(' ');
      if (fields.size() != 2) continue;
      const QString name = QString::fromUtf8(fields[0]);
      const qint64 value = fields[1].toLongLong();
      // The probe names a widget without its ":rows".
      const QString key = widgets.contains(name + QStringLiteral(":rows")) ? name + QStringLiteral(":rows") : name;
      if (name == QLatin1String("pss"))
        painted.insert(key, double(value) / 1e6);  // MB
      else
        painted.insert(key, double(name == QLatin1String("stall") ? value : value - started) / 1e6);
    }
  if (painted.size() != widgets.size() + 3) {
    std::fprintf(stderr, "%s never painted all of %s; it wrote:\n%s\n", qPrintable(program),
                 qPrintable(widgets.join(u',')), process.readAll().constData());
    return {};
  }
  return painted;
}

// The probe must see the staller's two stalls: the longest about 50 ms, and the program
// interactive only after the second one.
int selftest() {
  const QString self = QCoreApplication::applicationFilePath();
  const QString content = QStringLiteral("stallContent");
  const auto seen = start(self, {QStringLiteral("--stall-program")}, {content}, QString(), false);
  if (seen.isEmpty()) return 1;
  const double painted = seen.value(content), interactive = seen.value(QStringLiteral("interactive")),
               stall = seen.value(QStringLiteral("stall"));
  const bool ok = stall >= 45 && stall < 100 && interactive >= painted + 600 && interactive < painted + 1500;
  std::printf("probe self-test: painted at %.1f ms, interactive at %.1f ms, longest stall %.1f ms: %s\n", painted,
              interactive, stall, ok ? "ok" : "FAILED (expected a stall of about 50 ms and interactive after the 30 ms one)");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && QByteArray(argv[1]) == "--reference") return reference(argc, argv);
  if (argc > 1 && QByteArray(argv[1]) == "--stall-program") return staller(argc, argv);
  QCoreApplication app(argc, argv);
  if (argc > 1 && QByteArray(argv[1]) == "--selftest") return selftest();
  QCoreApplication::setApplicationName(QStringLiteral("corvel"));
  BenchData::ensure();
  const QString bin = QCoreApplication::applicationDirPath();
  const QString self = QCoreApplication::applicationFilePath();

  const QString window = QStringLiteral("corvelApp"), list = QStringLiteral("noteListView");
  // With notes, the list's paint counts once it shows rows.
  const QString listRows = list + QStringLiteral(":rows");
  const QString bare = QStringLiteral("referenceContent");
  // The library's file in the page cache (as after a recent start), and read from the disk.
  struct Case {
    int notes;
    bool cold;
  };
  // The 1,000,000-note library only when it was made (bench_make_data --huge).
  QList<Case> cases{{0, false}, {BenchData::kSmall, false}, {BenchData::kLarge, false}, {BenchData::kLarge, true}};
  if (QFile::exists(BenchData::libraryFile(BenchData::kHuge))) cases << Case{BenchData::kHuge, false} << Case{BenchData::kHuge, true};
  for (const Case c : cases) {
    const int notes = c.notes;
    const QString library = notes ? BenchData::libraryFile(notes) : QString();
    const QString listWidget = notes ? listRows : list;
    BenchReport::Samples windowTimes, listTimes, interactive, stall, ref, refInteractive, pss;
    for (int run = 0, runs = BenchReport::runs(5); run < runs; ++run) {
      const auto corvel = start(bin + QStringLiteral("/corvel"), {}, {window, listWidget}, library, c.cold);
      QStringList referenceArgs{QStringLiteral("--reference")};
      if (notes) referenceArgs << QStringLiteral("%library%");
      const auto reference = start(self, referenceArgs, {bare}, library, c.cold);
      if (corvel.isEmpty() || reference.isEmpty()) return 1;
      windowTimes.add(corvel.value(window));
      listTimes.add(corvel.value(listWidget));
      interactive.add(corvel.value(QStringLiteral("interactive")));
      stall.add(corvel.value(QStringLiteral("stall")));
      pss.add(corvel.value(QStringLiteral("pss")));
      ref.add(reference.value(bare));
      refInteractive.add(reference.value(QStringLiteral("interactive")));
    }
    const QString of = notes ? BenchData::countText(notes) + QString::fromLatin1(c.cold ? " notes, cold file cache" : " notes")
                             : QStringLiteral("empty library");
    const QString reference =
        notes ? QStringLiteral("bare Qt window + sqlite3 top rows, tags") : QStringLiteral("bare Qt window");
    BenchReport::print({.name = QStringLiteral("cold start to the first painted main window, ") + of,
                        .project = windowTimes,
                        .reference = reference,
                        .ref = ref,
                        .budget = BenchReport::Budget::below,
                        .limit = 400});
    BenchReport::print({.name = QString::fromLatin1(notes ? "cold start to the first painted note list with rows, "
                                                          : "cold start to the first painted note list, ") +
                                of,
                        .project = listTimes,
                        .reference = reference,
                        .ref = ref,
                        .budget = notes ? BenchReport::Budget::below : BenchReport::Budget::none,
                        .limit = 400});
    BenchReport::print({.name = QStringLiteral("cold start to interactive (no main-thread stall over 16 ms for 3 s), ") + of,
                        .project = interactive,
                        .reference = reference,
                        .ref = refInteractive,
                        .budget = BenchReport::Budget::below,
                        .limit = 600});
    BenchReport::print({.name = QStringLiteral("cold start: PSS of corvel and every process it started, once interactive, ") + of,
                        .unit = QStringLiteral("MB"),
                        .project = pss,
                        .budget = BenchReport::Budget::below,
                        .limit = 500});
    BenchReport::print({.name = QStringLiteral("cold start: longest main-thread stall after the first paint, ") + of,
                        .project = stall,
                        .budget = BenchReport::Budget::below,
                        .limit = 16});
  }
  return 0;
}
