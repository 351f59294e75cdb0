// bench-options: LIBS corvel_app_harness Qt6::WebEngineWidgets Qt6::Test
// The graph cover's build of the graph it sends to its page, at 2,000 and 20,000 notes with
// two note links each (about 4,000 and 40,000 links): the graph pane's loader reading the
// view's notes through its own connection, building the links layout (and the tags
// layout) and writing the JSON, to the script text handed to the page (budget 300 ms at
// 20,000 notes); beside the same notes read by bare SQLite and the JSON of the links
// layout written by a plain loop. Then the real graph page in a web view: the links
// layout handed over, to the page's "graphData" (beside the same JSON parsed and counted
// there), and the longest gap between two animation frames while the layout settles, to
// its cooldown (beside the same page idle).
// At 100,000 notes the loader draws only the most connected 5,000 (NoteGraphLoader::
// kMaxNotes): its whole load to the result (budget 2 s to an interactive page, with the
// page's hand-over) and the process's peak memory added meanwhile (budget 500 MB); the page
// rows then take the bounded graph.
// Then the cover opened in the whole app as `corvel` assembles it, on the data sets'
// libraries of 10,000 and 100,000 notes and the million when made (`bench_make_data
// --huge`), one process a run: from the cover chosen to the page's first frame with the
// bounded graph (budget 2 s at 100,000), the longest main-thread stall from the choice to
// a second after that frame (50 ms), the memory added (the process's peak, and the PSS of
// it and its web engine processes; 500 MB) and the title's "Showing 5,000 of N notes";
// beside bare SQLite reading the same notes' ids and bodies.
//   bench_note_graph
//   bench_note_graph --cover      (only the cover opened in the app, at each size made)
//   bench_note_graph --app N      (one open of the cover at N notes; prints an "@run" line)

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "app/data/local_store.h"
#include "app/services/graph_page_bridge.h"
#include "app/state/note_graph_loader.h"
#include "support/bare_sqlite.h"
#include "support/bench_home.h"
#include "support/bench_data.h"
#include "support/bench_report.h"
#include "support/web_engine_bench.h"
#ifdef CORVEL_HAVE_TEST_SUPPORT
#include "app/screens/covers/notes_graph_pane.h"
#include "app/state/workspace_controller.h"
#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"
#include "runner/main_window.h"
#include "support/app_harness.h"
#include "support/event_wait.h"
#include "support/main_thread_stalls.h"
#endif

namespace {

// The process's resident and peak resident memory, in MB; writing "5" to clear_refs
// resets the peak to the resident size.
double statusMb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qsizetype(strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
  return 0;
}
void resetPeakMemory() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

QString noteId(int i) { return QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')); }

// A fixed library: each note links two others and most carry one of 40 nested tags.
QList<Note> makeNotes(int count) {
  QList<Note> notes;
  notes.reserve(count);
  quint32 seed = 12345;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < count; ++i) {
    Note n;
    n.id = noteId(i);
    n.title = QStringLiteral("Note %1 about a meeting").arg(i);
    QString body = QStringLiteral("# %1\n\nSome words on the plan, the budget and the people in it. ").arg(n.title);
    for (int k = 0; k < 6; ++k) body += QStringLiteral("A sentence of notes with *emphasis* and `code` number %1. ").arg(next() % 1000);
    body += QStringLiteral("\n\nSee [one](corvel://note/%1) and [two](corvel://note/%2).\n")
                .arg(noteId(int(next() % count)), noteId(int(next() % count)));
    n.body = body;
    if (next() % 10 < 7) n.tags = {QStringLiteral("area%1/topic%2").arg(next() % 8).arg(next() % 5)};
    n.pinned = i % 100 == 0;
    if (i % 20 == 0) n.status = QStringLiteral("todo");
    n.createdAtIso = n.updatedAtIso = QStringLiteral("2024-01-01T00:%1:%2.000Z")
                                          .arg((i / 60) % 60, 2, 10, QLatin1Char('0'))
                                          .arg(i % 60, 2, 10, QLatin1Char('0'));
    notes.append(n);
  }
  return notes;
}

void appendJsonString(std::string& out, const unsigned char* text, int size) {
  out += '"';
  for (int i = 0; i < size; ++i) {
    const unsigned char c = text[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += char(c);
    }
  }
  out += '"';
}

// The links layout's JSON from the rows, in one pass over the rows and one over the links.
size_t bareGraph(sqlite3_stmt* rows) {
  std::string nodes = "{\"kind\":\"links\",\"nodes\":[";
  std::vector<std::pair<std::string, std::string>> links;
  QSet<QString> ids;
  std::vector<std::pair<std::string, std::string>> bodies;
  while (sqlite3_step(rows) == SQLITE_ROW) {
    const auto* id = sqlite3_column_text(rows, 0);
    const int idSize = sqlite3_column_bytes(rows, 0);
    const auto* title = sqlite3_column_text(rows, 1);
    const int titleSize = sqlite3_column_bytes(rows, 1);
    if (nodes.back() != '[') nodes += ',';
    nodes += "{\"id\":";
    appendJsonString(nodes, id, idSize);
    nodes += ",\"title\":";
    appendJsonString(nodes, title, titleSize);
    nodes += ",\"val\":1.0}";
    const std::string source(reinterpret_cast<const char*>(id), idSize);
    ids.insert(QString::fromStdString(source));
    const char* body = reinterpret_cast<const char*>(sqlite3_column_text(rows, 12));
    if (!body) continue;
    const std::string text(body, sqlite3_column_bytes(rows, 12));
    for (size_t at = text.find("corvel://note/"); at != std::string::npos; at = text.find("corvel://note/", at + 1)) {
      size_t end = at + 14;
      while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
      links.emplace_back(source, text.substr(at + 14, end - at - 14));
    }
  }
  sqlite3_reset(rows);
  nodes += "],\"links\":[";
  std::unordered_set<std::string> pairs;
  bool first = true;
  for (const auto& [source, target] : links) {
    if (source == target || !ids.contains(QString::fromStdString(target))) continue;
    const std::string key = source < target ? source + "|" + target : target + "|" + source;
    if (!pairs.insert(key).second) continue;
    if (!first) nodes += ',';
    first = false;
    nodes += "{\"source\":\"" + source + "\",\"target\":\"" + target + "\"}";
  }
  nodes += "]}";
  return nodes.size();
}

// The page notes the gaps between its animation frames itself: a gap is what a pan or a
// zoom would have waited for.
const QString kWatchFrames = QStringLiteral(
    "window.__frames = { last: performance.now(), longest: 0, count: 0, over50: 0 };"
    "if (!window.__watching) { window.__watching = true; const tick = () => { const w = window.__frames;"
    "  const now = performance.now(); const gap = now - w.last; w.longest = Math.max(w.longest, gap);"
    "  if (gap > 50) ++w.over50; w.last = now; ++w.count; requestAnimationFrame(tick); };"
    "  requestAnimationFrame(tick); } true");

struct Frames {
  double longest = 0;
  int count = 0;
  int over50 = 0;
};

Frames framesSoFar(QWebEnginePage* page) {
  const QVariantMap w = pageValue(page, QStringLiteral("window.__frames")).toMap();
  return {w.value("longest").toDouble(), w.value("count").toInt(), w.value("over50").toInt()};
}

// The graph page in a shown web view, as the pane holds it.
class GraphPage {
 public:
  GraphPage() {
    _bridge.setHandler(QStringLiteral("graphReady"), [this](const QJsonArray&) { _ready = true; });
    _bridge.setHandler(QStringLiteral("graphData"), [this](const QJsonArray&) { ++_data; });
    _view.resize(1200, 800);
    _view.setPage(enginePage(_bridge.page()));
    _view.show();
    _bridge.load();
  }
  bool waitReady() {
    return TestWait::until([&] { return _ready; }, 60000);
  }
  QWebEnginePage* page() { return enginePage(_bridge.page()); }
  // Milliseconds from the script sent to the page's "graphData".
  double setData(const QString& json) {
    const int before = _data;
    QElapsedTimer clock;
    clock.start();
    _bridge.run(QStringLiteral("window.CorvelGraph && CorvelGraph.setData(") + json + u')');
    if (!TestWait::until([&] { return _data > before; }, 120000)) std::fprintf(stderr, "no graphData\n");
    return double(clock.nsecsElapsed()) / 1e6;
  }

 private:
  GraphPageBridge _bridge;
  QWebEngineView _view;
  bool _ready = false;
  int _data = 0;
};

// The page's share: the links layout handed over and settled, the frame gaps meanwhile.
void measurePage(GraphPage& page, int count, const QString& json) {
  // The page cools a layout down after 15 s, or 6 s above 4,000 nodes; a second more
  // shows that it stopped.
  const int settleMs = (count > 4000 ? 6000 : 15000) + 1000;
  const QString empty = QStringLiteral("{\"kind\":\"links\",\"nodes\":[],\"links\":[]}");
  const QString counted = QStringLiteral("((g) => g.nodes.length + g.links.length)(") + json + u')';
  BenchReport::Samples handOver, parsed, longest, idle;
  int frames = 0, over50 = 0;
  for (int run = 0; run < BenchReport::runs(3); ++run) {
    // A fresh layout each run: nodes the page already placed would keep their places.
    page.setData(empty);
    TestWait::run(500);
    pageValue(page.page(), kWatchFrames);
    TestWait::run(1000);
    idle.add(framesSoFar(page.page()).longest);
    QElapsedTimer clock;
    clock.start();
    pageValue(page.page(), counted, 120000);
    parsed.add(double(clock.nsecsElapsed()) / 1e6);

    pageValue(page.page(), kWatchFrames);
    handOver.add(page.setData(json));
    TestWait::run(settleMs);
    const Frames f = framesSoFar(page.page());
    longest.add(f.longest);
    frames = f.count;
    over50 = f.over50;
  }
  const QString size = QLocale(QLocale::English).toString(count);
  BenchReport::print(
      {.name = QStringLiteral("graph page: %1 notes' links layout handed over, to its graphData").arg(size),
       .project = handOver,
       .reference = QStringLiteral("the same JSON parsed and counted by the page"),
       .ref = parsed});
  BenchReport::print({.name = QStringLiteral("graph page: longest frame gap while %1 notes settle").arg(size),
                      .project = longest,
                      .reference = QStringLiteral("the same page idle, for 1 s"),
                      .ref = idle,
                      .note = QStringLiteral("last run: %1 frames in %2 s, %3 of them after a gap over 50 ms")
                                  .arg(frames)
                                  .arg(settleMs / 1000)
                                  .arg(over50)});
}

#ifdef CORVEL_HAVE_TEST_SUPPORT
// One open of the graph cover in the whole app on the data set's library of `count` notes.
// "@run" fields: to the first frame, longest stall, peak memory added, PSS added (MB), the
// bound's text shown (1/0), notes drawn, notes of the view, bare read (ms).
int appRun(int count) {
  BenchHome home;
  home.installLibrary(BenchData::libraryFile(count), QStringLiteral("corvel.db"), count >= BenchData::kHuge);
  KeyValueStore prefs(home.configDir() + QStringLiteral("/corvel.conf"));
  prefs.setBool(QStringLiteral("welcomeSeen"), true);
  prefs.sync();
  MemorySecretStore secrets;
  AppHarness harness(AppHarness::Options{.prefs = &prefs, .secrets = &secrets, .trace = {}});
  if (!harness.startToEditor(120000)) return 1;
  auto* pane = harness.window()->findChild<NotesGraphPane*>();
  if (!pane) {
    std::fprintf(stderr, "no graph pane\n");
    return 1;
  }
  // The list's own first load (keys or summaries) done, as a user opening the cover meets it.
  TestWait::run(3000);
  const double rss = statusMb("VmRSS:");
  const double pss = processTreePssMb(qint64(getpid()));
  resetPeakMemory();
  bool handedOver = false;
  MainThreadStalls stalls;
  QElapsedTimer timer;
  stalls.start();
  timer.start();
  harness.workspace().setCover(CoverKind::graph);
  QObject::connect(pane->bridge(), &GraphPageBridge::handled, pane, [&](const QString& name) {
    if (name == QLatin1String("graphData") && !pane->graph().nodes.isEmpty()) handedOver = true;
  });
  if (!settle([&] { return handedOver; }, 300000)) {
    std::fprintf(stderr, "the graph never reached its page (%s)\n", qPrintable(pane->statusText()));
    return 1;
  }
  // The page's next frame draws the graph it took.
  pageValue(pane->bridge()->page(), kWatchFrames);
  settle([&] { return framesSoFar(enginePage(pane->bridge()->page())).count > 0; }, 60000);
  const double interactive = double(timer.nsecsElapsed()) / 1e6;
  TestWait::run(1000);
  const double stall = stalls.stop();
  const double added = statusMb("VmHWM:") - rss;
  const double pssAdded = processTreePssMb(qint64(getpid())) - pss;
  const QString bound = QStringLiteral("Showing %1 of %2 notes")
                            .arg(QLocale(QLocale::English).toString(NoteGraphLoader::kMaxNotes),
                                 QLocale(QLocale::English).toString(count));
  const bool shown = pane->statusText().contains(bound);
  qsizetype drawn = 0;
  for (const NoteGraphNode& node : pane->graph().nodes) drawn += node.isTag() ? 0 : 1;
  // The reference: every listed note's id and body read bare, the loader's pass over them.
  BareSqlite bare(home.libraryPath());
  sqlite3_stmt* rows = bare.prepare("SELECT id, body FROM notes WHERE deleted = 0 ORDER BY pinned DESC, updated_at DESC");
  timer.restart();
  size_t bytes = 0;
  while (sqlite3_step(rows) == SQLITE_ROW) bytes += size_t(sqlite3_column_bytes(rows, 0) + sqlite3_column_bytes(rows, 1));
  sqlite3_reset(rows);
  const double ref = double(timer.nsecsElapsed()) / 1e6;
  std::printf("@run\t%.6f\t%.6f\t%.3f\t%.3f\t%d\t%lld\t%lld\t%.6f\n", interactive, stall, added, pssAdded, int(shown),
              qint64(drawn), qint64(count), ref);
  if (!shown) std::fprintf(stderr, "the title said \"%s\"\n", qPrintable(pane->statusText()));
  return bytes > 0 ? 0 : 1;
}

// The cover opened in fresh processes at each size made.
void appRows() {
  const QString self = QCoreApplication::applicationFilePath();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  for (const int count : {BenchData::kSmall, BenchData::kLarge, BenchData::kHuge}) {
    if (!QFileInfo::exists(BenchData::libraryFile(count))) continue;
    BenchReport::Samples open, stall, ref;
    double added = 0, pssAdded = 0;
    int shown = 1;
    qint64 drawn = 0;
    for (int run = 0; run < BenchReport::runs(count >= BenchData::kHuge ? 2 : 3); ++run) {
      QProcess child;
      child.setProcessEnvironment(env);
      child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      child.start(self, {QStringLiteral("--app"), QString::number(count)});
      child.waitForFinished(900000);
      for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("@run\t")) continue;
        const QList<QByteArray> f = line.split('\t');
        open.add(f.value(1).toDouble());
        stall.add(f.value(2).toDouble());
        added = std::max(added, f.value(3).toDouble());
        pssAdded = std::max(pssAdded, f.value(4).toDouble());
        shown = std::min(shown, f.value(5).toInt());
        drawn = f.value(6).toLongLong();
        ref.add(f.value(8).toDouble());
      }
      if (child.exitCode() != 0) std::fprintf(stderr, "bench_note_graph --app %d failed\n", count);
    }
    if (open.empty()) continue;
    const QString size = QLocale(QLocale::English).toString(count);
    BenchReport::print({.name = QStringLiteral("graph cover opened in the app, %1 notes, to the page's first frame").arg(size),
                        .project = open,
                        .reference = QStringLiteral("bare sqlite3: every listed note's id and body"),
                        .ref = ref,
                        .budget = count == BenchData::kLarge ? BenchReport::Budget::below : BenchReport::Budget::none,
                        .limit = 2000,
                        .note = QStringLiteral("%1 notes drawn; the title %2 the bound's text; peak memory added %3 MB, "
                                               "PSS with the web engine's processes %4 MB (budget 500)")
                                    .arg(drawn)
                                    .arg(shown ? QStringLiteral("shows") : QStringLiteral("does NOT show"))
                                    .arg(added, 0, 'f', 0)
                                    .arg(pssAdded, 0, 'f', 0)});
    BenchReport::print({.name = QStringLiteral("graph cover opened in the app, %1 notes, longest main-thread stall").arg(size),
                        .project = stall,
                        .budget = BenchReport::Budget::below,
                        .limit = 50,
                        .note = QStringLiteral("from the choice to a second after the first frame")});
  }
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef CORVEL_HAVE_TEST_SUPPORT
  if (argc == 3 && std::strcmp(argv[1], "--app") == 0) {
    AppHarness::prepareProcess();
    prepareWebEngineBench();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvel"));
    return appRun(std::atoi(argv[2]));
  }
  if (argc == 2 && std::strcmp(argv[1], "--cover") == 0) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvel"));
    appRows();
    return 0;
  }
#endif
  prepareWebEngineBench();
  BenchHome home;
  QApplication app(argc, argv);
  GraphPage page;
  if (!page.waitReady()) {
    std::fprintf(stderr, "the graph page never became ready\n");
    return 1;
  }
  for (const int count : {2000, 20000, 100000}) {
    const QString file = QStringLiteral("graph-%1.db").arg(count);
    auto store = LocalStore::open(file);
    const QList<Note> notes = makeNotes(count);
    for (qsizetype at = 0; at < notes.size(); at += 500) store->mergeRemoteNotesBatch(notes.mid(at, 500));
    NoteGraphLoader loader(store->filePath());
    BareSqlite bare(store->filePath());
    sqlite3_stmt* rows = bare.prepare(std::string(BareSqlite::kNoteColumns) +
                                      "WHERE deleted = 0 ORDER BY pinned DESC, updated_at DESC");

    if (count > NoteGraphLoader::kMaxNotes) {
      // Only the loader: the plain build of every note is what the bound is there to avoid.
      BenchReport::Samples load;
      double added = 0;
      NoteGraphLoader::Result result;
      for (int run = 0; run < BenchReport::runs(3); ++run) {
        result = {};
        const double before = statusMb("VmRSS:");
        resetPeakMemory();
        QElapsedTimer clock;
        clock.start();
        result = loader.load(NoteGraphKind::links, {}).result();
        load.add(double(clock.nsecsElapsed()) / 1e6);
        added = std::max(added, statusMb("VmHWM:") - before);
      }
      const QString size = QLocale(QLocale::English).toString(count);
      BenchReport::print({.name = QStringLiteral("graph load, %1 notes, links layout, to the bounded graph").arg(size),
                          .project = load,
                          .budget = BenchReport::Budget::below,
                          .limit = 2000,
                          .note = QStringLiteral("%1 of %2 notes drawn, %3 links; peak memory added %4 MB (budget 500)")
                                      .arg(result.graph.nodes.size())
                                      .arg(result.viewNotes)
                                      .arg(result.graph.links.size())
                                      .arg(added, 0, 'f', 0)});
      measurePage(page, int(result.graph.nodes.size()), result.json);
      continue;
    }
    for (const NoteGraphKind kind : {NoteGraphKind::links, NoteGraphKind::tags}) {
      qsizetype nodes = 0, links = 0, bytes = 0;
      size_t bareBytes = 0;
      const auto work = [&] {
        NoteGraphLoader::Result result = loader.load(kind, {}).result();
        const QString script = QStringLiteral("window.CorvelGraph && CorvelGraph.setData(") + result.json + u')';
        nodes = result.graph.nodes.size();
        links = result.graph.links.size();
        bytes = script.size();
      };
      const auto reference = [&] { bareBytes = bareGraph(rows); };
      const QString name = QStringLiteral("graph build and send, %1 notes, %2 layout")
                               .arg(QLocale(QLocale::English).toString(count), noteGraphKindName(kind));
      const auto [project, ref] = BenchReport::alternate(name, BenchReport::runs(9), work, reference);
      BenchReport::print({.name = name,
                          .project = project,
                          .reference = QStringLiteral("bare sqlite3 rows, links JSON by a plain loop"),
                          .ref = ref,
                          .budget = count == 20000 ? BenchReport::Budget::below : BenchReport::Budget::none,
                          .limit = 300,
                          .note = QStringLiteral("%1 nodes, %2 links, %3 KB of script, reference %4 KB")
                                      .arg(nodes)
                                      .arg(links)
                                      .arg(bytes / 1024)
                                      .arg(qulonglong(bareBytes / 1024))});
    }
    // Where the time goes: the same build on notes already read, and the JSON text alone.
    const QList<Note> read = store->listNotes();
    NoteGraphLoader::Result built;
    QList<Note> input;
    // The loader builds on the list it read, its own: each run gets a copy made beforehand,
    // and the last run's result is freed beforehand too.
    const BenchReport::Samples build = BenchReport::repeat(
        QStringLiteral("graph build only"), BenchReport::runs(9),
        [&] { built = NoteGraphLoader::build(NoteGraphKind::links, {}, std::move(input)); },
        [&] {
          built = {};
          input = read;
          input.detach();
        });
    const BenchReport::Samples readOnly = BenchReport::repeat(QStringLiteral("graph read only"), BenchReport::runs(9),
                                                              [&] { (void)store->listNotesWithoutDocuments(); });
    BenchReport::print({.name = QStringLiteral("graph build from notes already read, %1 notes").arg(count),
                        .project = build,
                        .note = QStringLiteral("the store's read alone (listNotesWithoutDocuments): min %1 ms").arg(readOnly.min())});
    measurePage(page, count, built.json);
  }
#ifdef CORVEL_HAVE_TEST_SUPPORT
  appRows();
#endif
  return 0;
}
