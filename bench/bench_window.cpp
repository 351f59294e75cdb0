// bench-options: LIBS corvel_app_harness Qt6::WebEngineWidgets Qt6::Test DEPENDS bench_sync
// The whole app as `corvel` assembles it (the runner's window, App's start-up, the real
// pages), offscreen, in a process of its own for each figure:
// - opening a search hit at 100,000 notes: a query typed into the search field, then the
//   first hit's row tapped, to the first paint of the editor page showing that note;
//   beside bare SQLite reading the row;
// - a first sync of 50,000 notes and 2,000 tags with the window open: the user's
//   connection saved in the running app, from the configuration reload to the end of the
//   sync and on to the note list showing every pulled note, and the longest main-thread
//   stall until then (and the most CPU time the main thread spent in one of them: our own
//   work, not a wait for a core); beside the same sync without a window
//   (`bench_sync --client`). The server is `bench_sync --serve`.
//   bench_window
//   bench_window --hits             (one search-hit open; prints an "@run" line)
//   bench_window --sync url notes   (one sync with the window open; prints an "@run" line)

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QTest>
#include <QWebEngineView>
#include <cstdio>

#ifndef CORVEL_HAVE_TEST_SUPPORT
int main() {
  std::puts("bench_window needs the test support library (configure with CORVEL_BUILD_TESTS=ON)");
  return 1;
}
#else

#include "app/api/corvel_client.h"
#include "app/api/sync_engine.h"
#include "app/data/local_store.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/list/note_list_pane.h"
#include "app/state/note_list_core.h"
#include "app/widgets/note_list_view.h"
#include "app/screens/shell/home.h"
#include "app/state/note_list_model.h"
#include "app/state/workspace_controller.h"
#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"
#include "runner/main_window.h"
#include "support/app_harness.h"
#include "support/bare_sqlite.h"
#include "support/bench_data.h"
#include "support/bench_home.h"
#include "support/bench_report.h"
#include "support/event_wait.h"
#include "support/main_thread_stalls.h"

namespace {

constexpr auto kToken = "bench-token";
constexpr int kSyncNotes = 50000;

// The app started in `home` on its own preferences, past the welcome screen, with its
// editor page ready.
struct RunningApp {
  KeyValueStore prefs;
  MemorySecretStore secrets;
  std::unique_ptr<AppHarness> harness;

  explicit RunningApp(const BenchHome& home)
      : prefs(home.configDir() + QStringLiteral("/corvel.conf")) {
    prefs.setBool(QStringLiteral("welcomeSeen"), true);
    prefs.sync();
    harness = std::make_unique<AppHarness>(AppHarness::Options{.prefs = &prefs, .secrets = &secrets, .trace = {}});
  }
  bool start() { return harness->startToEditor(60000); }
  bool editorShowsSelection() const {
    EditorCore* c = harness->core();
    return c && c->editorReady() && c->loadedKey() && *c->loadedKey() == c->selectionKey() && !c->loadingSelection();
  }
};

int hits() {
  BenchHome home;
  home.installLibrary(BenchData::libraryFile(BenchData::kLarge));
  const QString word = QString::fromLatin1(BenchData::kCommonWord);
  BareSqlite bare(home.libraryPath());
  const auto count = [&](const char* sql) {
    sqlite3_stmt* stmt = bare.prepare(sql);
    const qint64 n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_reset(stmt);
    return n;
  };
  const qint64 live = count("SELECT count(*) FROM notes WHERE deleted = 0");
  const qint64 expected =
      count("SELECT count(*) FROM notes WHERE deleted = 0 AND (title LIKE '%meeting%' OR body LIKE '%meeting%')");
  sqlite3_stmt* read = bare.prepare(std::string(BareSqlite::kNoteColumns) + "WHERE id = ?1");

  RunningApp app(home);
  if (!app.start()) return 1;
  auto* pane = app.harness->window()->findChild<NoteListPane*>(QStringLiteral("noteListPane"));
  QListView* list = pane ? pane->listView() : nullptr;
  if (!list || !pane ||
      !settle([&] { return !pane->core()->loading() && pane->core()->loadedNotes().size() == live; }, 60000)) {
    std::fprintf(stderr, "the list never held all %lld notes\n", live);
    return 1;
  }
  auto* search = pane->findChild<QLineEdit*>(QStringLiteral("searchField"));
  QTest::mouseClick(search, Qt::LeftButton);
  QTest::keyClicks(search, word);
  if (!settle([&] { return list->model()->rowCount() == expected; }, 120000)) {
    std::fprintf(stderr, "the search never showed its %lld hits (%d rows, query \"%s\", field \"%s\")\n", expected,
                 list->model()->rowCount(), qPrintable(pane->core()->query()), qPrintable(search->text()));
    return 1;
  }
  PaintCounter counter;
  app.harness->editor()->webView()->focusProxy()->installEventFilter(&counter);
  WorkspaceController& workspace = app.harness->workspace();
  // One open a process: the first hit, into an editor that showed no note before.
  const QModelIndex first = list->model()->index(0, 0);
  const std::string bareId = first.data(NoteListModel::NoteIdRole).toString().toStdString();
  const QRect at = list->visualRect(first);  // for the report when it fails
  const int before = counter.paints;
  QElapsedTimer timer;
  timer.start();
  // The row's tap, as a click on it raises it (a synthetic click on the offscreen list
  // selected nothing here).
  emit pane->listView()->tapped(first.row());
  const bool shown = settle([&] {
    return workspace.selectedNoteId() && workspace.selectedNoteId()->toStdString() == bareId &&
           app.editorShowsSelection() && counter.paints > before;
  });
  const double open = double(timer.nsecsElapsed()) / 1e6;
  if (!shown) {
    std::fprintf(stderr, "the hit never showed in the editor (selected \"%s\" for \"%s\", editor showing it: %d, paints: %d)\n",
                 qPrintable(workspace.selectedNoteId().value_or(QString())), bareId.c_str(), int(app.editorShowsSelection()),
                 counter.paints - before);
    std::fprintf(stderr, "row at %d,%d %dx%d, list visible %d, viewport %dx%d, index at %d\n", at.x(), at.y(), at.width(),
                 at.height(), int(list->isVisible()), list->viewport()->width(), list->viewport()->height(),
                 list->indexAt(at.center()).row());
    return 1;
  }
  timer.restart();
  BareSqlite::text(read, 1, bareId);
  BareSqlite::drain(read);
  const double ref = double(timer.nsecsElapsed()) / 1e6;
  std::printf("@run\t%.6f\t%.6f\t%lld\n", open, ref, expected);
  return 0;
}

int syncRun(const QString& baseUrl, int notes) {
  BenchHome home;
  RunningApp app(home);
  if (!app.start()) return 1;
  auto* client = qApp->findChild<CorvelClient*>();
  if (!client) return 1;
  QFuture<void> saved = client->saveConfig(baseUrl, QString::fromLatin1(kToken));
  settle([&] { return saved.isFinished(); });
  Home* home_ = app.harness->home();
  // CORVEL_BENCH_NO_CARDS=1: the cards read their bodies on the GUI thread, for a comparison.
  auto* listPane = app.harness->window()->findChild<NoteListPane*>(QStringLiteral("noteListPane"));
  if (listPane && qEnvironmentVariableIsSet("CORVEL_BENCH_NO_CARDS"))
    QObject::disconnect(listPane->core(), &NoteListCore::cardsPrefetched, listPane, nullptr);
  // The cards' reads of their bodies on the GUI thread until the list shows every note, as
  // the pane reads them, counted and timed.
  struct BodyReads {
    int count = 0;
    double ms = 0, longest = 0;
  };
  auto reads = std::make_shared<BodyReads>();
  if (listPane)
    listPane->model()->setBodySource([reads, store = app.harness->store()](const QString& id) -> std::optional<QString> {
      QElapsedTimer read;
      read.start();
      std::optional<QString> body;
      try {
        body = store->noteBody(id);
      } catch (const std::exception&) {
      }
      const double ms = double(read.nsecsElapsed()) / 1e6;
      ++reads->count;
      reads->ms += ms;
      reads->longest = std::max(reads->longest, ms);
      return body;
    });
  bool started = false;
  MainThreadStalls stalls;
  QElapsedTimer timer;
  stalls.start();
  timer.start();
  home_->onConfigChanged();
  const bool done = settle(
      [&] {
        SyncEngine* engine = home_->engine();
        if (engine && engine->syncing.value()) started = true;
        return started && engine && !engine->syncing.value();
      },
      300000);
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  // The list reads what the sync wrote after it: the stalls count until it shows every note.
  auto* pane = app.harness->window()->findChild<NoteListPane*>(QStringLiteral("noteListPane"));
  const bool listed =
      done && pane && settle([&] { return !pane->core()->loading() && pane->model()->rowCount() == notes; }, 120000);
  const double shown = double(timer.nsecsElapsed()) / 1e6;
  const double stall = stalls.stop();
  if (!done) {
    std::fprintf(stderr, "the sync did not end\n");
    return 1;
  }
  if (!listed) {
    std::fprintf(stderr, "the list never showed the %d notes (%d rows)\n", notes, pane ? pane->model()->rowCount() : -1);
    return 1;
  }
  if (SyncEngine* engine = home_->engine(); engine && engine->lastError.value()) {
    std::fprintf(stderr, "sync failed: %s\n", qPrintable(*engine->lastError.value()));
    return 1;
  }
  const qsizetype stored = app.harness->store()->allNoteIds().size();
  if (stored != notes) {
    std::fprintf(stderr, "sync stored %lld of %d notes\n", qint64(stored), notes);
    return 1;
  }
  std::fprintf(stderr, "cards' body reads on the GUI thread: %d, %.2f ms in all, the longest %.2f ms\n", reads->count,
               reads->ms, reads->longest);
  std::printf("@run\t%.6f\t%.6f\t%.6f\t%.6f\t%.6f\n", ms, stall, shown, stalls.longestOwn(), stalls.cpuInLongest());
  return 0;
}

// The "@run" lines of one child process of this program (or of `program`), fields split.
QList<QList<double>> runChild(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(program, args);
  child.waitForFinished(600000);
  QList<QList<double>> runs;
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    if (!line.startsWith("@run\t")) continue;
    QList<double> fields;
    for (const QByteArray& f : line.split('\t').mid(1)) fields << f.toDouble();
    runs << fields;
  }
  if (child.exitCode() != 0 || runs.isEmpty())
    std::fprintf(stderr, "%s %s failed\n", qPrintable(program), qPrintable(args.join(u' ')));
  return runs;
}

}  // namespace

int main(int argc, char** argv) {
  AppHarness::prepareProcess();
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("corvel"));
  const QStringList args = app.arguments().mid(1);
  if (args.value(0) == QLatin1String("--hits")) return hits();
  if (args.value(0) == QLatin1String("--sync")) return syncRun(args.value(1), args.value(2).toInt());

  BenchData::ensure();
  const QString self = QCoreApplication::applicationFilePath();
  const QString syncBench = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_sync");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // No session bus: the keyring's absence is then found at once, as on a headless box.
  env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

  {
    BenchReport::Samples open, ref;
    qint64 hitCount = 0;
    for (int run = 0, runs = BenchReport::runs(3); run < runs; ++run)
      for (const QList<double>& fields : runChild(self, {QStringLiteral("--hits")}, env)) {
        open.add(fields.value(0));
        ref.add(fields.value(1));
        hitCount = qint64(fields.value(2));
      }
    if (!open.empty())
      BenchReport::print({.name = QStringLiteral("open of a search hit (\"meeting\") to its first paint in the editor, 100,000 notes"),
                        .project = open,
                        .reference = QStringLiteral("bare sqlite3 read of the row"),
                        .ref = ref,
                        .note = QStringLiteral("%1 hits").arg(hitCount)});
  }

  QProcess server;
  server.setProcessEnvironment(env);
  server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  server.start(syncBench, {QStringLiteral("--serve"), QString::number(kSyncNotes)});
  if (!server.waitForReadyRead(120000)) {
    std::fprintf(stderr, "the server did not start\n");
    return 1;
  }
  const QString base = QString::fromLatin1(server.readLine().trimmed());
  BenchReport::Samples sync, stall, shown, own, cpuInStall, ref;
  for (int run = 0, runs = BenchReport::runs(3); run < runs; ++run) {
    const auto windowed = runChild(self, {QStringLiteral("--sync"), base, QString::number(kSyncNotes)}, env);
    BenchHome bareHome;
    const auto headless =
        runChild(syncBench, {QStringLiteral("--client"), base, QString::number(kSyncNotes)}, bareHome.environment());
    if (windowed.isEmpty() || headless.isEmpty()) return 1;
    sync.add(windowed[0].value(0));
    stall.add(windowed[0].value(1));
    shown.add(windowed[0].value(2));
    own.add(windowed[0].value(3));
    cpuInStall.add(windowed[0].value(4));
    ref.add(headless[0].value(0) * 1000);
  }
  server.kill();
  server.waitForFinished();
  BenchReport::print({.name = QStringLiteral("first sync of 50,000 notes with the window open"),
                      .project = sync,
                      .reference = QStringLiteral("the same sync without a window (bench_sync --client)"),
                      .ref = ref,
                      .budget = BenchReport::Budget::below,
                      .limit = 5000});
  BenchReport::print({.name = QStringLiteral("first sync of 50,000 notes with the window open, to the list showing every note"),
                      .project = shown,
                      .reference = QStringLiteral("the same sync without a window (bench_sync --client)"),
                      .ref = ref});
  BenchReport::print({.name = QStringLiteral("first sync with the window open: longest main-thread stall, to the list showing every note"),
                      .project = stall,
                      .budget = BenchReport::Budget::below,
                      .limit = 16});
  // What the main thread itself ran in one gap is work of ours; the rest of a gap is the
  // machine's (the thread waited for a core).
  BenchReport::print({.name = QStringLiteral("the same, the most CPU time of the main thread's own in one stall"),
                      .project = own,
                      .budget = BenchReport::Budget::below,
                      .limit = 16});
  BenchReport::print({.name = QStringLiteral("the same, the main thread's CPU time in its longest stall"), .project = cpuInStall});
  return 0;
}

#endif
