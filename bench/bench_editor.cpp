// bench-options: LIBS corvel_screens Qt6::WebEngineWidgets
// The editor pane on the library of 100,000 notes, around the real editor page: the open
// of a note of about 50 KB, from its selection to the first paint of the page with its
// text, and the save of an edit of it (the page's document read back and stored); beside
// bare SQLite reading and writing the same row.
//   bench_editor

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>

#include "app/data/local_store.h"
#include "support/editor_page_harness.h"
#include "app/screens/editor/editor_pane.h"
#include "app/state/workspace_controller.h"
#include "app/util/time_utils.h"
#include "support/bare_sqlite.h"
#include "support/bench_data.h"
#include "support/bench_home.h"
#include "support/bench_report.h"
#include "support/event_wait.h"
#include "support/web_engine_bench.h"

int main(int argc, char** argv) {
  prepareWebEngineBench();
  BenchHome home;
  QApplication app(argc, argv);
  auto store = home.openLibrary(BenchData::kLarge);
  BareSqlite bare(home.libraryPath());
  sqlite3_stmt* read = bare.prepare(std::string(BareSqlite::kNoteColumns) + "WHERE id = ?1");
  sqlite3_stmt* write =
      bare.prepare("UPDATE notes SET title = ?2, body = ?3, updated_at = ?4, dirty = 1 WHERE id = ?1");

  // The notes nearest to 50 KB (the data set has one in 250 of 40 to 60 KB).
  QStringList large;
  {
    sqlite3_stmt* pick = bare.prepare("SELECT id FROM notes ORDER BY abs(length(body) - 50000) LIMIT 12");
    while (sqlite3_step(pick) == SQLITE_ROW)
      large << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(pick, 0)));
    sqlite3_reset(pick);
  }
  const qsizetype bodyBytes = store->getNote(large.first())->body->toUtf8().size();

  WorkspaceController workspace;
  EditorPane pane(nullptr, store, nullptr, &workspace, false, EditorPane::Callbacks{}, nullptr, {});
  pane.resize(900, 800);
  pane.show();
  EditorCore* core = pane.core();
  const auto loaded = [&] {
    return core->editorReady() && core->loadedKey() && *core->loadedKey() == core->selectionKey() &&
           !core->loadingSelection();
  };
  if (!settle(loaded, 60000)) {
    std::fprintf(stderr, "the editor page never became ready\n");
    return 1;
  }
  PaintCounter counter;
  QWidget* surface = pane.webView()->focusProxy();
  surface->installEventFilter(&counter);

  // Open: from the selection to the first paint of the page after the note is in it.
  int next = 0;
  std::string bareId;
  const auto [open, openRef] = BenchReport::alternate(
      QStringLiteral("editor open"), BenchReport::runs(6),
      [&] {
        workspace.selectNote(large[next % large.size()]);
        settle(loaded);
        const int before = counter.paints;
        settle([&] { return counter.paints > before; }, 5000);
      },
      [&] {
        BareSqlite::text(read, 1, bareId);
        BareSqlite::drain(read);
      },
      [&] {
        // Every run opens a note that is not open yet.
        ++next;
        bareId = large[(next + 6) % large.size()].toStdString();
        workspace.clearSelection();
        settle(loaded);
      });
  BenchReport::print({.name = QStringLiteral("editor: open of a 50 KB note to its first paint"),
                      .project = open,
                      .reference = QStringLiteral("bare sqlite3 read of the row"),
                      .ref = openRef,
                      .note = QStringLiteral("%1 bytes").arg(bodyBytes)});

  // Save: one typed character, then the save the autosave would run.
  QWebEnginePage* page = core->bridge()->page();
  std::string bareBody;
  const auto [save, saveRef] = BenchReport::alternate(
      QStringLiteral("editor save"), BenchReport::runs(6),
      [&] {
        bool saved = false;
        core->persistNote([&] { saved = true; });
        settle([&] { return saved; });
      },
      [&] {
        BareSqlite::text(write, 1, bareId);
        BareSqlite::text(write, 2, bareBody.substr(2, 40));
        BareSqlite::text(write, 3, bareBody);
        BareSqlite::text(write, 4, nowIso().toStdString());
        sqlite3_step(write);
        sqlite3_reset(write);
        BareSqlite::text(read, 1, bareId);
        BareSqlite::drain(read);
      },
      [&] {
        evalIn(page, QStringLiteral("document.querySelector('.doc').focus()"));
        const QString before = core->markdown();
        QTest::keyClicks(surface, QStringLiteral("x"));
        settle([&] { return core->markdown() != before; }, 10000);
        bareBody = core->markdown().toStdString();
      });
  BenchReport::print({.name = QStringLiteral("editor: save of an edit of a 50 KB note"),
                      .project = save,
                      .reference = QStringLiteral("bare sqlite3 write and read of the row"),
                      .ref = saveRef,
                      .note = QStringLiteral("%1 bytes").arg(bodyBytes)});
  return 0;
}
