// bench-options: LIBS corvel_screens
// The note list pane on the library of 100,000 notes (or 10,000 or 1,000,000): its reload after a revision move
// (one note written moves to the top) and local searches for a common and a rare word,
// each to the next paint of the list; beside bare SQLite reading the same rows (for the
// searches its fastest form, a LIKE scan in table order). Also the store's own list reads,
// the pane's first paint, and the longest the main thread was held while the rest of the
// list loaded and while a search ran. The searches are timed from the debounce's end (the
// app's work) and, for a few runs, from the keystroke with the app's own debounce (what the
// user waits for).
//   bench_note_list [10000|100000|1000000]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>

#include "app/api/corvel_client.h"
#include "app/data/literal_search.h"
#include "app/data/local_store.h"
#include "app/screens/list/note_list_pane.h"
#include "app/models/note_sort.h"
#include "app/state/note_list_core.h"
#include "app/state/workspace_controller.h"
#include "app/widgets/note_list_view.h"
#include "app/widgets/note_row_delegate.h"
#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"
#include "support/bare_sqlite.h"
#include "support/bench_data.h"
#include "support/bench_home.h"
#include "support/bench_report.h"
#include "support/main_thread_stalls.h"

namespace {

using Budget = BenchReport::Budget;

// The list's columns without the body and its document, in the list's order.
constexpr const char* kSummaryColumns =
    "SELECT id, title, slug, tags, published, pinned, status, due_at, reminder_at, priority, created_at, "
    "updated_at, published_at, lat, lon, location_at, created_lat, created_lon FROM notes ";
constexpr const char* kListed = "WHERE deleted = 0 ORDER BY pinned DESC, updated_at DESC";
// The fastest bare form of the search: a LIKE scan of the table in its own order, unsorted.
constexpr const char* kSearched =
    "NOT INDEXED WHERE deleted = 0 AND (title LIKE ?1 ESCAPE '\\' OR body LIKE ?1 ESCAPE '\\')";
// The store's own search statement: its literal matcher over the table in its order (the
// store sorts the hits after).
constexpr const char* kSearchedLiterally =
    "NOT INDEXED WHERE deleted = 0 AND (contains_literal(title, ?1) OR contains_literal(body, ?1))";

// Runs the event loop until `done`, sleeping between events (no busy loop in the CPU times).
void settle(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Notes that a widget it watches got a paint event.
struct PaintSeen : QObject {
  bool seen = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) seen = true;
    return false;
  }
};

// The time of a widget's first paint once `ready` holds, looked at as the paint comes: the
// change and its paint may come in one turn of the event loop.
struct PaintWhen : QObject {
  std::function<bool()> ready;
  const QElapsedTimer* clock = nullptr;
  double at = -1;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && at < 0 && ready()) at = double(clock->nsecsElapsed()) / 1e6;
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  BenchHome home;
  QApplication app(argc, argv);
  const int size = BenchData::sizeArgument(app.arguments());
  const QString notesText = BenchData::countText(size);
  auto store = home.openLibrary(size);
  BareSqlite bare(home.libraryPath());
  sqlite3_stmt* listed = bare.prepare(std::string(kSummaryColumns) + kListed);
  sqlite3_stmt* listedWithBodies = bare.prepare(std::string(BareSqlite::kNoteColumns) + kListed);
  sqlite3_stmt* counted = bare.prepare("SELECT COUNT(*) FROM notes WHERE deleted = 0");
  sqlite3_stmt* searched = bare.prepare(std::string(kSummaryColumns) + kSearched);
  registerLiteralSearch(bare.handle());
  sqlite3_stmt* searchedLiterally = bare.prepare(std::string(kSummaryColumns) + kSearchedLiterally);

  KeyValueStore prefs(home.path() + QStringLiteral("/bench.conf"));
  MemorySecretStore secrets;
  CorvelClient client(&prefs, &secrets);  // not configured: searches run on the device
  WorkspaceController workspace;
  QWidget window;
  window.resize(420, 900);
  NoteListPane* pane = nullptr;
  NoteListView* view = nullptr;
  QElapsedTimer sinceCreated;
  sinceCreated.start();
  const double firstPaint = BenchReport::millis(QStringLiteral("first paint"), [&] {
    pane = new NoteListPane(&client, store, nullptr, &workspace, {}, &window);
    pane->setGeometry(window.rect());
    view = pane->listView();
    // To the window's first frame with the list's rows, which the event loop paints once the
    // window is shown (counted as a stall of the load after the first paint otherwise).
    PaintSeen frame;
    view->viewport()->installEventFilter(&frame);
    window.show();
    while (!frame.seen || !view->indexAt(QPoint(1, 1)).isValid())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    view->viewport()->removeEventFilter(&frame);
  });
  NoteListCore* core = pane->core();
  // CORVEL_BENCH_NO_CARDS=1: the cards read their bodies on the GUI thread (the reader still
  // makes the first cards it hands over, which the pane then drops), for a comparison.
  if (qEnvironmentVariableIsSet("CORVEL_BENCH_NO_CARDS"))
    QObject::disconnect(core, &NoteListCore::cardsPrefetched, pane, nullptr);
  // The searches answer from a worker: a search has ended when its list arrived.
  int listChanges = 0;
  QObject::connect(core, &NoteListCore::listChanged, [&] { ++listChanges; });
  MainThreadStalls stalls;
  stalls.start();
  // A long list is held by place: its count is what shows.
  settle([&] { return !core->loading() && core->shownCount() == size; });
  const double wholeList = double(sinceCreated.nsecsElapsed()) / 1e6;
  // And on to the view's layout of every row (a batch at a time): the scroll bar's whole range.
  qint64 tasks = 0;
  for (int row = 0; row < pane->model()->rowCount(); ++row) tasks += pane->model()->isTaskRow(row) ? 1 : 0;
  const qint64 listHeight = tasks * NoteRowDelegate::rowHeight(true, view->textStep()) +
                            (pane->model()->rowCount() - tasks) * NoteRowDelegate::rowHeight(false, view->textStep());
  QScrollBar* bar = view->verticalScrollBar();
  settle([&] { return bar->maximum() + view->viewport()->height() >= listHeight; });
  const double loadStall = stalls.stop();
  const double laidOut = double(sinceCreated.nsecsElapsed()) / 1e6;
  core->setSearchDebounceMs(0);
  {
    BenchReport::Samples once;
    once.add(firstPaint);
    BenchReport::print({.name = QStringLiteral("note list pane, first paint, %1 notes").arg(notesText), .project = once});
    BenchReport::Samples whole;
    whole.add(wholeList);
    BenchReport::print({.name = QStringLiteral("note list pane, from its creation to the whole list in, %1 notes").arg(notesText),
                        .project = whole});
    BenchReport::Samples all;
    all.add(laidOut);
    BenchReport::print({.name = QStringLiteral("note list pane, from its creation to every row laid out (the scroll bar's whole range), %1 notes").arg(notesText),
                        .project = all});
    BenchReport::Samples stall;
    stall.add(loadStall);
    BenchReport::print({.name = QStringLiteral("note list pane, longest main-thread stall while the rest loads and is laid out, %1 notes").arg(notesText),
                        .project = stall,
                        .budget = Budget::below,
                        .limit = 16});
  }
  // A file made before the search index gets it built after the open: the searches below
  // are measured with it.
  if (core->searchIndexProgress()) {
    QElapsedTimer building;
    building.start();
    settle([&] { return !core->searchIndexProgress(); });
    std::fprintf(stderr, "search index built in %.1f s\n", double(building.elapsed()) / 1000);
  }

  // Jumps through the list to its paint, as a drag of the scroll bar's handle makes them:
  // each reads the rows it shows (by place, a page of them at a time).
  {
    BenchReport::Samples jumps;
    stalls.start();
    for (int step = 1; step <= 60; ++step) {
      QElapsedTimer clock;
      clock.start();
      bar->setValue(int(qint64(bar->maximum()) * ((step * 37) % 61) / 60));
      view->viewport()->repaint();
      jumps.add(double(clock.nsecsElapsed()) / 1e6);
      QCoreApplication::processEvents();
    }
    bar->setValue(0);
    QCoreApplication::processEvents();
    const double scrollStall = stalls.stop();
    BenchReport::print({.name = QStringLiteral("note list: a jump of the scroll bar to the list's paint there, %1 notes").arg(notesText),
                        .project = jumps,
                        .budget = Budget::below,
                        .limit = 16});
    BenchReport::Samples stall;
    stall.add(scrollStall);
    BenchReport::print({.name = QStringLiteral("note list: longest main-thread stall while scrolled through, %1 notes").arg(notesText),
                        .project = stall,
                        .budget = Budget::below,
                        .limit = 16});
  }

  // One note written again moves to the top; the reload reads what changed and paints.
  {
    const QStringList ids = store->allNoteIds();
    int serial = 0;
    const auto [project, ref] = BenchReport::alternate(
        QStringLiteral("list reload"), BenchReport::runs(11),
        [&] {
          workspace.bumpRevision();
          settle([&] { return !core->loading(); });
          QCoreApplication::processEvents();
          view->viewport()->repaint();
        },
        [&] { BareSqlite::drain(listed); },
        [&] {
          const QString id = ids[(serial++ * 7919) % ids.size()];
          const Note note = *store->getNote(id);
          store->upsertNoteLocal(*note.body + QStringLiteral("\nOne more line."), note.tags, {.id = id});
        });
    BenchReport::print({.name = QStringLiteral("note list reload after a revision move, %1 notes").arg(notesText),
                        .project = project,
                        .reference = QStringLiteral("bare sqlite3, all list rows"),
                        .ref = ref,
                        .budget = Budget::below,
                        .limit = 100});
  }

  // Local searches: to the paint of the list showing the first hits (a search hands its
  // first page of hits over at once, in the list's order, the rest as it finds them), and
  // to the whole hit list shown.
  for (const char* word : {BenchData::kCommonWord, BenchData::kRareWord}) {
    const bool common = word == BenchData::kCommonWord;
    const QString query = QString::fromLatin1(word);
    const std::string pattern = std::string("%") + word + "%";
    qsizetype hits = 0;
    store->forEachSearchHitChunk(query, 1 << 12, 1 << 12, [&](QList<Note>&& chunk) { hits += chunk.size(); });
    double longestStall = 0;
    BenchReport::Samples firstHits;
    BenchReport::Samples firstHitsRepainted;
    BenchReport::Samples handedOver;  // to the list changed with the first hits, before its paint
    const auto [project, ref] = BenchReport::alternate(
        QStringLiteral("search %1").arg(query), BenchReport::runs(7),
        [&] {
          QElapsedTimer clock;
          clock.start();
          stalls.start();
          core->onSearchChanged(query);
          const int before = listChanges;
          settle([&] { return core->query() == query && listChanges > before; });
          handedOver.add(double(clock.nsecsElapsed()) / 1e6);
          // To the end of the event loop's paint of the list showing them, as the app paints
          // them (a repaint of its own after it would count a second paint).
          PaintSeen frame;
          view->viewport()->installEventFilter(&frame);
          QElapsedTimer waited;
          waited.start();
          while (!frame.seen && waited.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
          view->viewport()->removeEventFilter(&frame);
          if (!frame.seen) view->viewport()->repaint();
          firstHits.add(double(clock.nsecsElapsed()) / 1e6);
          // The figure as the earlier runs took it: a repaint after the loop's paint.
          view->viewport()->repaint();
          firstHitsRepainted.add(double(clock.nsecsElapsed()) / 1e6);
          settle([&] { return core->shownCount() == hits; });
          QCoreApplication::processEvents();
          view->viewport()->repaint();
          longestStall = std::max(longestStall, stalls.stop());
        },
        [&] {
          BareSqlite::text(searched, 1, pattern);
          BareSqlite::drain(searched);
        },
        [&] {
          const int before = listChanges;
          core->clearSearch();
          settle([&] { return core->query().isEmpty() && listChanges > before; });
          // The whole list at rest before the next search, as when a user types after a
          // clear: its paint and the batched layout of its rows are not the search's work.
          QElapsedTimer resting;
          resting.start();
          while (resting.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        });
    // From the keystroke, with the app's own debounce: what the user waits for.
    BenchReport::Samples fromKeystroke;
    core->setSearchDebounceMs(NoteListCore::kSearchDebounceMs);
    for (int run = 0, runs = BenchReport::runs(3); run < runs; ++run) {
      int before = listChanges;
      core->clearSearch();
      settle([&] { return core->query().isEmpty() && listChanges > before; });
      QElapsedTimer resting;
      resting.start();
      while (resting.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
      QElapsedTimer clock;
      clock.start();
      core->onSearchChanged(query);
      before = listChanges;
      settle([&] { return core->query() == query && listChanges > before; });
      PaintSeen frame;
      view->viewport()->installEventFilter(&frame);
      while (!frame.seen && clock.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
      view->viewport()->removeEventFilter(&frame);
      fromKeystroke.add(double(clock.nsecsElapsed()) / 1e6);
      settle([&] { return core->shownCount() == hits; });
    }
    core->setSearchDebounceMs(0);
    const QString kind = QString::fromLatin1(common ? "common" : "rare");
    BenchReport::print({.name = QStringLiteral("local search, %1 word \"%2\", %3 notes, from the keystroke (%4 ms debounce) to the first hits painted")
                                    .arg(kind, query, notesText)
                                    .arg(NoteListCore::kSearchDebounceMs),
                        .project = fromKeystroke,
                        .note = QStringLiteral("%1 hits").arg(hits)});
    BenchReport::print({.name = QStringLiteral("local search, %1 word \"%2\", %3 notes, from the debounce's end to the first hits painted").arg(kind, query, notesText),
                        .project = firstHits,
                        .reference = QStringLiteral("bare sqlite3"),
                        .ref = ref,
                        .budget = Budget::below,
                        .limit = common ? 30.0 : 5.0,
                        .note = QStringLiteral("%1 hits").arg(hits)});
    BenchReport::print({.name = QStringLiteral("local search, %1 word \"%2\", %3 notes, from the debounce's end to the first hits in the list, before its paint").arg(kind, query, notesText),
                        .project = handedOver,
                        .note = QStringLiteral("%1 hits").arg(hits)});
    BenchReport::print({.name = QStringLiteral("local search, %1 word \"%2\", %3 notes, to the first hits painted and painted again").arg(kind, query, notesText),
                        .project = firstHitsRepainted,
                        .reference = QStringLiteral("bare sqlite3"),
                        .ref = ref,
                        .note = QStringLiteral("%1 hits").arg(hits)});
    BenchReport::print({.name = QStringLiteral("local search, %1 word \"%2\", %3 notes, from the debounce's end to the whole hit list painted").arg(kind, query, notesText),
                        .project = project,
                        .reference = QStringLiteral("bare sqlite3"),
                        .ref = ref,
                        .note = QStringLiteral("%1 hits").arg(hits)});
    BenchReport::Samples stall;
    stall.add(longestStall);
    BenchReport::print({.name = QStringLiteral("local search, %1 word, %2 notes: longest main-thread stall").arg(kind, notesText),
                        .project = stall,
                        .budget = Budget::below,
                        .limit = 16});
  }

  // The scan statement alone (queries under three characters, or before the index is
  // built), beside the same LIKE scan: what the matcher saves of the database work.
  {
    const std::string literal = BenchData::kCommonWord;
    const std::string pattern = "%" + literal + "%";
    const auto [project, ref] = BenchReport::alternate(
        QStringLiteral("search statement"), BenchReport::runs(7),
        [&] {
          BareSqlite::text(searchedLiterally, 1, literal);
          BareSqlite::drain(searchedLiterally);
        },
        [&] {
          BareSqlite::text(searched, 1, pattern);
          BareSqlite::drain(searched);
        });
    BenchReport::print({.name = QStringLiteral("the store's scan statement alone (unsorted), \"%1\"")
                                    .arg(QString::fromStdString(literal)),
                        .project = project,
                        .reference = QStringLiteral("bare sqlite3 LIKE"),
                        .ref = ref});
  }

  BenchReport::Samples memory;
  memory.add(BenchReport::peakResidentMb());
  BenchReport::print({.name = QStringLiteral("note list pane: peak resident memory, %1 notes").arg(notesText),
                      .unit = QStringLiteral("MB"),
                      .project = memory,
                      .budget = Budget::below,
                      .limit = 400});

  // The list in another order and under a tag, each chosen from the list in the store's
  // order: to the first paint of the view's rows as they stay (its whole count in the model),
  // to every row laid out, the longest stalls of that load and of jumps through the list, and
  // the peak memory after; beside bare SQLite reading the view's top rows and all its rows.
  {
    const std::string tag = [&] {
      sqlite3_stmt* first = bare.prepare("SELECT path FROM tags WHERE instr(path, '/') = 0 ORDER BY rowid LIMIT 1");
      const std::string path = sqlite3_step(first) == SQLITE_ROW
                                   ? reinterpret_cast<const char*>(sqlite3_column_text(first, 0))
                                   : std::string();
      return path;
    }();
    const std::string underTag = "deleted = 0 AND (tags LIKE '%\"" + tag + "\"%' OR tags LIKE '%\"" + tag + "/%')";
    struct View {
      QString name;
      std::function<void()> choose;
      std::function<void()> leave;
      std::string where;
      std::string order;
    };
    const QString tagName = QString::fromStdString(tag);
    const qint64 kViewWait = qEnvironmentVariableIntValue("CORVEL_BENCH_VIEW_WAIT_MS") > 0
                                 ? qEnvironmentVariableIntValue("CORVEL_BENCH_VIEW_WAIT_MS")
                                 : 120000;
    const std::vector<View> views = {
        {QStringLiteral("by title"), [&] { core->setSort(NoteSort{SortField::title, true}); },
         [&] { core->setSort(NoteSort{}); }, "deleted = 0", "pinned DESC, lower(title), updated_at DESC"},
        {QStringLiteral("oldest first"), [&] { core->setSort(NoteSort{SortField::updated, true}); },
         [&] { core->setSort(NoteSort{}); }, "deleted = 0", "pinned DESC, updated_at, rowid"},
        {QStringLiteral("under the tag \"%1\"").arg(tagName), [&] { workspace.selectTag(tagName); },
         [&] { workspace.selectTag(std::nullopt); }, underTag, "pinned DESC, updated_at DESC"},
    };
    // The last search ends first.
    core->clearSearch();
    settle([&] { return core->query().isEmpty() && core->shownCount() == size && pane->model()->rowCount() == size; });
    // Each run goes through every view in turn: a view chosen again right after it was left
    // would show the keys read for it the last time.
    struct Measured {
      qint64 count = 0;
      sqlite3_stmt* top = nullptr;
      sqlite3_stmt* all = nullptr;
      BenchReport::Samples firstRows, wholeIn, laidOutAll, loadStalls, scrollStalls, bareTop, bareAll;
    };
    std::vector<Measured> measured(views.size());
    for (size_t v = 0; v < views.size(); ++v) {
      const View& shown = views[v];
      measured[v].count = BareSqlite::scalar(bare.prepare("SELECT COUNT(*) FROM notes WHERE " + shown.where));
      measured[v].top =
          bare.prepare(std::string(kSummaryColumns) + "WHERE " + shown.where + " ORDER BY " + shown.order + " LIMIT 120");
      measured[v].all = bare.prepare(std::string(kSummaryColumns) + "WHERE " + shown.where + " ORDER BY " + shown.order);
    }
    for (int run = 0, runs = BenchReport::runs(3); run < runs; ++run) {
      for (size_t v = 0; v < views.size(); ++v) {
        const View& shown = views[v];
        Measured& m = measured[v];
        const qint64 count = m.count;
        QElapsedTimer clock;
        clock.start();
        stalls.start();
        // The rows of the store's order show until the view's come: the view's first rows are
        // in once the model holds rows of another source (by place), or the whole view.
        const auto before = pane->model()->source();
        PaintWhen frame;
        frame.clock = &clock;
        // A list held whole keeps its rows, the old order's, until the new order is in.
        frame.ready = [&] {
          const auto source = pane->model()->source();
          return (source && source != before && pane->model()->rowCount() > 0) ||
                 (!source && !core->reordering() && pane->model()->rowCount() == count);
        };
        view->viewport()->installEventFilter(&frame);
        shown.choose();
        QElapsedTimer waited;
        waited.start();
        while (frame.at < 0 && waited.elapsed() < kViewWait)
          QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        view->viewport()->removeEventFilter(&frame);
        m.firstRows.add(frame.at);
        while ((core->reordering() || pane->model()->rowCount() != count) && waited.elapsed() < kViewWait)
          QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        m.wholeIn.add(double(clock.nsecsElapsed()) / 1e6);
        qint64 viewTasks = 0;
        for (int row = 0; row < pane->model()->rowCount(); ++row) viewTasks += pane->model()->isTaskRow(row) ? 1 : 0;
        const qint64 height = viewTasks * NoteRowDelegate::rowHeight(true, view->textStep()) +
                              (count - viewTasks) * NoteRowDelegate::rowHeight(false, view->textStep());
        while (bar->maximum() + view->viewport()->height() < height && waited.elapsed() < kViewWait)
          QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        m.laidOutAll.add(double(clock.nsecsElapsed()) / 1e6);
        m.loadStalls.add(stalls.stop());
        if (waited.elapsed() >= kViewWait)
          std::fprintf(stderr, "the view %s never showed %lld rows: %d rows, %d + %d of %lld laid out\n",
                       qPrintable(shown.name), count, pane->model()->rowCount(), bar->maximum(),
                       view->viewport()->height(), height);
        stalls.start();
        for (int step = 1; step <= 30; ++step) {
          bar->setValue(int(qint64(bar->maximum()) * ((step * 37) % 31) / 30));
          view->viewport()->repaint();
          QCoreApplication::processEvents();
        }
        bar->setValue(0);
        QCoreApplication::processEvents();
        m.scrollStalls.add(stalls.stop());
        shown.leave();
        settle([&] { return !core->loading() && core->shownCount() == size && pane->model()->rowCount() == size; });
        QElapsedTimer resting;
        resting.start();
        while (resting.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        m.bareTop.add(BenchReport::millis(QStringLiteral("bare view top"), [&] { BareSqlite::drain(m.top); }));
        m.bareAll.add(BenchReport::millis(QStringLiteral("bare view rows"), [&] { BareSqlite::drain(m.all); }));
      }
    }
    for (size_t v = 0; v < views.size(); ++v) {
      const View& shown = views[v];
      const Measured& m = measured[v];
      const QString rows = QStringLiteral("%1 rows").arg(m.count);
      BenchReport::print({.name = QStringLiteral("note list %1, %2 notes: from the choice to its first rows painted").arg(shown.name, notesText),
                          .project = m.firstRows,
                          .reference = QStringLiteral("bare sqlite3, the view's top 120 rows"),
                          .ref = m.bareTop,
                          .budget = Budget::ratioBelow,
                          .limit = 2,
                          .note = rows});
      BenchReport::print({.name = QStringLiteral("note list %1, %2 notes: from the choice to the whole list in").arg(shown.name, notesText),
                          .project = m.wholeIn,
                          .reference = QStringLiteral("bare sqlite3, all the view's rows"),
                          .ref = m.bareAll,
                          .note = rows});
      BenchReport::print({.name = QStringLiteral("note list %1, %2 notes: from the choice to every row laid out").arg(shown.name, notesText),
                          .project = m.laidOutAll,
                          .note = rows});
      BenchReport::print({.name = QStringLiteral("note list %1, %2 notes: longest main-thread stall while it loads").arg(shown.name, notesText),
                          .project = m.loadStalls,
                          .budget = Budget::below,
                          .limit = 16});
      BenchReport::print({.name = QStringLiteral("note list %1, %2 notes: longest main-thread stall while scrolled through").arg(shown.name, notesText),
                          .project = m.scrollStalls,
                          .budget = Budget::below,
                          .limit = 16});
    }
    BenchReport::Samples viewsMemory;
    viewsMemory.add(BenchReport::peakResidentMb());
    BenchReport::print({.name = QStringLiteral("note list pane: peak resident memory after the other orders and the tag, %1 notes").arg(notesText),
                        .unit = QStringLiteral("MB"),
                        .project = viewsMemory,
                        .budget = Budget::below,
                        .limit = 400});
  }

  // The store's reads on their own (after the memory figure: the list with bodies alone
  // takes some 200 MB).
  // The reference reads the same rows and columns into plain records, as the store reads
  // them into notes: both make and fill 100,000 records and their texts. Each side lets go
  // of its own last result before its run: the first large allocation after many small
  // frees pays for merging them (glibc's malloc_consolidate), which goes to the side that
  // freed them.
  {
    QList<Note> notes;
    std::vector<BareSqlite::NoteRecord> records;
    const auto drop = [&] { notes = {}; };
    const auto dropRecords = [&] { records = {}; };
    const auto readBare = [&](sqlite3_stmt* rows) {
      records = BareSqlite::readNotes(rows, size_t(BareSqlite::scalar(counted)));
    };
    auto [project, ref] = BenchReport::alternate(
        QStringLiteral("listNoteSummaries"), BenchReport::runs(5), [&] { notes = store->listNoteSummaries(); },
        [&] { readBare(listed); }, drop, dropRecords);
    BenchReport::print({.name = QStringLiteral("LocalStore::listNoteSummaries, %1 rows").arg(notesText),
                        .project = project,
                        .reference = QStringLiteral("bare sqlite3 into plain records"),
                        .ref = ref,
                        .budget = Budget::ratioBelow,
                        .limit = 1.5});
    // With bodies a million notes are gigabytes: not a read the app makes.
    if (size == BenchData::kHuge) return 0;
    std::tie(project, ref) = BenchReport::alternate(
        QStringLiteral("listNotes"), BenchReport::runs(5), [&] { notes = store->listNotes(); },
        [&] { readBare(listedWithBodies); }, drop, dropRecords);
    BenchReport::print({.name = QStringLiteral("LocalStore::listNotes with bodies, %1 rows").arg(notesText),
                        .project = project,
                        .reference = QStringLiteral("bare sqlite3 into plain records"),
                        .ref = ref});
  }

  return 0;
}
