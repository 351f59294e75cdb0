// bench-options: LIBS corvel_screens Qt6::WebEngineWidgets
// The editor pane on the library of 100,000 notes, around the real editor page: the open
// of a note of about 50 KB, from its selection to the first paint of the page with its
// text, and the longest stall of the main thread meanwhile; switches between notes of
// about 1 KB, to the paint of the next note; the save of an edit of the 50 KB note (the
// page's document read back, the core, the store's write), its time and the main
// thread's longest stall; the memory of the process and its web engine processes with the
// 50 KB note open; the open of a note of 110,000 lines (5 MB), which goes to the
// plain-text view, to its first paint and to the end of its loading in blocks, with the
// main thread's longest stall. Beside bare SQLite reading and writing the same rows, and
// for the open, a bare page of the same engine given the same note as static HTML (with
// the editor's style sheet) to its first paint: the engine's renderer process is what a
// loaded machine slows, and this reference meets the same load.
//   bench_editor

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QJsonArray>
#include <QJsonValue>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>

#include "app/data/local_store.h"
#include "support/editor_page_harness.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/editor/plain_note_view.h"
#include "app/util/assets.h"
#include <QPlainTextEdit>
#include "app/state/workspace_controller.h"
#include "app/util/time_utils.h"
#include "support/bare_sqlite.h"
#include "support/bench_data.h"
#include "support/bench_home.h"
#include "support/bench_report.h"
#include "support/event_wait.h"
#include "support/main_thread_stalls.h"
#include "support/web_engine_bench.h"

namespace {

// The console line a page prints once it has drawn the frame after a change of its text.
constexpr auto kFrameDrawn = "bench: frame drawn";

// Counts the frame marks of every page (they reach the debug output as console lines).
int framesDrawn = 0;
QtMessageHandler passOn = nullptr;
void countFrames(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.contains(QLatin1String(kFrameDrawn))) {
    ++framesDrawn;
    return;
  }
  if (passOn) passOn(type, context, text);
}

// Makes the page print the frame mark once after the next change under `selector`, as the
// frame that draws it starts; the view's first paint after the mark shows that frame.
QString watchNextFrame(const QString& selector) {
  return QStringLiteral(
             "(() => { const o = new MutationObserver(() => { o.disconnect();"
             " requestAnimationFrame(() => console.log('%1')); });"
             " o.observe(document.querySelector('%2'), { childList: true, subtree: true, characterData: true });"
             " return true; })()")
      .arg(QLatin1String(kFrameDrawn), selector);
}

// A page that prints its console lines as the editor's page does.
class BarePage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override {
    qDebug().noquote() << message;
  }
};

}  // namespace

int main(int argc, char** argv) {
  prepareWebEngineBench();
  BenchHome home;
  QApplication app(argc, argv);
  auto store = home.openLibrary(BenchData::kLarge);
  BareSqlite bare(home.libraryPath());
  sqlite3_stmt* read = bare.prepare(std::string(BareSqlite::kNoteColumns) + "WHERE id = ?1");
  sqlite3_stmt* write =
      bare.prepare("UPDATE notes SET title = ?2, body = ?3, updated_at = ?4, body_json = ?5, dirty = 1 WHERE id = ?1");

  // The notes nearest to 50 KB (the data set has one in 250 of 40 to 60 KB), and to 1 KB.
  const auto nearest = [&](int bytes) {
    QStringList ids;
    sqlite3_stmt* pick =
        bare.prepare("SELECT id FROM notes ORDER BY abs(length(body) - " + std::to_string(bytes) + ") LIMIT 12");
    while (sqlite3_step(pick) == SQLITE_ROW)
      ids << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(pick, 0)));
    sqlite3_reset(pick);
    return ids;
  };
  const QStringList large = nearest(50000);
  const QStringList small = nearest(1000);
  const qsizetype bodyBytes = store->getNote(large.first())->body->toUtf8().size();

  WorkspaceController workspace;
  EditorPane pane(nullptr, store, nullptr, &workspace, false, nullptr, {});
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

  // The reference page: the editor's style sheet and a bare element for the note's HTML.
  passOn = qInstallMessageHandler(countFrames);
  QWebEngineView bareView;
  auto* barePage = new BarePage(&bareView);
  bareView.setPage(barePage);
  bareView.resize(900, 800);
  bareView.show();
  bool bareLoaded = false;
  QObject::connect(barePage, &QWebEnginePage::loadFinished, [&](bool) { bareLoaded = true; });
  barePage->setHtml(QStringLiteral("<!DOCTYPE html><html data-theme=\"dark\"><head><meta charset=\"utf-8\">"
                                   "<link rel=\"stylesheet\" href=\"editor.css\"></head><body><main class=\"page\">"
                                   "<div class=\"doc\"></div></main></body></html>"),
                    QUrl::fromLocalFile(Assets::path(QStringLiteral("editor/editor.html"))));
  if (!settle([&] { return bareLoaded; }, 60000)) {
    std::fprintf(stderr, "the reference page never loaded\n");
    return 1;
  }
  QWebEnginePage* editorPage = enginePage(core->bridge()->page());
  PaintCounter bareCounter;
  bareView.focusProxy()->installEventFilter(&bareCounter);
  // To the first paint of a view after the frame its page drew with the change.
  const auto paintAfterFrame = [](PaintCounter& paints, int frames) {
    settle([&] { return framesDrawn > frames; }, 10000);
    const int before = paints.paints;
    settle([&] { return paints.paints > before; }, 5000);
  };

  // Open: from the selection to the first paint of the page after the note is in it.
  int next = 0;
  std::string bareId;
  QString bareScript;
  int framesBefore = 0;
  MainThreadStalls stalls;
  BenchReport::Samples openStalls, rowRead;
  const auto openAndPaint = [&](const QString& id) {
    workspace.selectNote(id);
    settle(loaded);
    const int before = counter.paints;
    settle([&] { return counter.paints > before; }, 5000);
  };
  const auto [open, openRef] = BenchReport::alternate(
      QStringLiteral("editor open"), BenchReport::runs(6),
      [&] {
        stalls.start();
        workspace.selectNote(large[next % large.size()]);
        settle(loaded);
        paintAfterFrame(counter, framesBefore);
        openStalls.add(stalls.stop());
      },
      [&] {
        barePage->runJavaScript(bareScript);
        paintAfterFrame(bareCounter, framesBefore);
      },
      [&] {
        // Every run opens a note that is not open yet.
        ++next;
        workspace.clearSelection();
        settle(loaded);
        pageValue(editorPage, watchNextFrame(QStringLiteral(".doc")));
        framesBefore = framesDrawn;
      },
      [&] {
        // The note just opened, as the editor drew it, into the bare page; beside it the
        // bare read of another note's row.
        const QString html =
            pageValue(editorPage, QStringLiteral("getDocPair(true), document.querySelector('.doc').innerHTML")).toString();
        bareScript = QStringLiteral("document.querySelector('.doc').innerHTML = ") + EditorPageBridge::jsonLiteral(html);
        pageValue(barePage, watchNextFrame(QStringLiteral(".doc")));
        framesBefore = framesDrawn;
        bareId = large[(next + 6) % large.size()].toStdString();
        rowRead.add(BenchReport::millis(QStringLiteral("editor open/row"), [&] {
          BareSqlite::text(read, 1, bareId);
          BareSqlite::drain(read);
        }));
      });
  BenchReport::print({.name = QStringLiteral("editor: open of a 50 KB note to its first paint"),
                      .project = open,
                      .reference = QStringLiteral("bare page of the same engine given the note's HTML, to its paint"),
                      .ref = openRef,
                      .budget = BenchReport::Budget::below,
                      .limit = 150,
                      .note = QStringLiteral("%1 bytes").arg(bodyBytes)});
  BenchReport::print({.name = QStringLiteral("editor: open of a 50 KB note to its first paint (row read reference)"),
                      .project = open,
                      .reference = QStringLiteral("bare sqlite3 read of the row"),
                      .ref = rowRead,
                      .note = QStringLiteral("%1 bytes").arg(bodyBytes)});
  BenchReport::print({.name = QStringLiteral("editor: open of a 50 KB note, longest main-thread stall"),
                      .project = openStalls,
                      .budget = BenchReport::Budget::below,
                      .limit = 16,
                      .note = QStringLiteral("%1 bytes").arg(bodyBytes)});
  bareView.hide();

  // Switches between notes of about 1 KB, each to the paint of the next note.
  int hop = 0;
  const auto [hops, hopsRef] = BenchReport::alternate(
      QStringLiteral("editor switch"), BenchReport::runs(12), [&] { openAndPaint(small[hop % small.size()]); },
      [&] {
        BareSqlite::text(read, 1, bareId);
        BareSqlite::drain(read);
      },
      [&] {
        ++hop;
        bareId = small[(hop + 1) % small.size()].toStdString();
      });
  BenchReport::print({.name = QStringLiteral("editor: switch between notes of 1 KB to the next one's paint"),
                      .project = hops,
                      .reference = QStringLiteral("bare sqlite3 read of the row"),
                      .ref = hopsRef,
                      .note = QStringLiteral("%1 bytes").arg(store->getNote(small.first())->body->toUtf8().size())});

  // A note of 110,000 lines: the plain-text view, to its first paint with the note in it,
  // and to the end of its loading; the longest stall of the main thread meanwhile.
  QString hugeBody = QStringLiteral("# Large note\n");
  for (int i = 0; i < 110000; ++i) hugeBody += QStringLiteral("Line of text with #tag and [[link]]\n");
  const QString hugeId = store->upsertNoteLocal(hugeBody, {}).id;
  workspace.bumpRevision();
  PaintCounter plainPaints;
  pane.plainView()->editor()->viewport()->installEventFilter(&plainPaints);
  BenchReport::Samples hugePainted, hugeLoaded, hugeStalls;
  for (int run = 0; run < BenchReport::runs(4); ++run) {
    workspace.selectNote(small.first());
    settle(loaded);
    const int before = plainPaints.paints;
    QElapsedTimer clock;
    stalls.start();
    clock.start();
    workspace.selectNote(hugeId);
    settle([&] { return loaded() && plainPaints.paints > before; }, 60000);
    hugePainted.add(clock.nsecsElapsed() / 1e6);
    settle([&] { return !pane.plainView()->loading(); }, 60000);
    hugeLoaded.add(clock.nsecsElapsed() / 1e6);
    hugeStalls.add(stalls.stop());
  }
  const QString hugeNote = QStringLiteral("%1 bytes, 110,001 lines").arg(hugeBody.toUtf8().size());
  BenchReport::print({.name = QStringLiteral("editor: open of a 110,000-line note (plain-text view) to its first paint"),
                      .project = hugePainted,
                      .budget = BenchReport::Budget::below,
                      .limit = 150,
                      .note = hugeNote});
  BenchReport::print({.name = QStringLiteral("editor: open of a 110,000-line note to its whole text in the view"),
                      .project = hugeLoaded,
                      .note = hugeNote});
  BenchReport::print({.name = QStringLiteral("editor: open of a 110,000-line note, longest main-thread stall"),
                      .project = hugeStalls,
                      .budget = BenchReport::Budget::below,
                      .limit = 16,
                      .note = hugeNote});

  // Memory with the 50 KB note open: this process and every web engine process under it.
  openAndPaint(large.first());
  QTest::qWait(500);
  BenchReport::Samples memory;
  const qint64 self = QCoreApplication::applicationPid();
  memory.add(processTreePssMb(self));
  BenchReport::print({.name = QStringLiteral("editor pane with a 50 KB note open: PSS with the web engine's processes"),
                      .unit = QStringLiteral("MB"),
                      .project = memory,
                      .budget = BenchReport::Budget::below,
                      .limit = 400,
                      .note = QStringLiteral("100,000 notes in the store; this process %1 MB")
                                  .arg(processPssMb(self), 0, 'f', 1)});

  // Save: one typed character, then the save the autosave would run.
  QWebEnginePage* page = enginePage(core->bridge()->page());
  std::string bareBody, bareJson;
  BenchReport::Samples saveStalls;
  bareId = large[1].toStdString();
  const auto [save, saveRef] = BenchReport::alternate(
      QStringLiteral("editor save"), BenchReport::runs(6),
      [&] {
        bool saved = false;
        stalls.start();
        core->persistNote([&] { saved = true; });
        settle([&] { return saved; });
        saveStalls.add(stalls.stop());
      },
      [&] {
        BareSqlite::text(write, 1, bareId);
        BareSqlite::text(write, 2, bareBody.substr(2, 40));
        BareSqlite::text(write, 3, bareBody);
        BareSqlite::text(write, 4, nowIso().toStdString());
        BareSqlite::text(write, 5, bareJson);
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
        bareJson = store->getNote(core->noteId().value_or(QString()))->bodyJson.value_or(QString()).toStdString();
      });
  BenchReport::print({.name = QStringLiteral("editor: save of an edit of a 50 KB note"),
                      .project = save,
                      .reference = QStringLiteral("bare sqlite3 write (body and document JSON) and read of the row"),
                      .ref = saveRef,
                      .note = QStringLiteral("%1 bytes").arg(bodyBytes)});
  BenchReport::print({.name = QStringLiteral("editor: save of an edit of a 50 KB note, longest main-thread stall"),
                      .project = saveStalls,
                      .budget = BenchReport::Budget::below,
                      .limit = 10,
                      .note = QStringLiteral("%1 bytes").arg(bodyBytes)});
  return 0;
}
