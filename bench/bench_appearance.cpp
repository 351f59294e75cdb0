// bench-options: LIBS corvel_app_harness Qt6::WebEngineWidgets Qt6::Test
// A switch of the whole app's appearance, as the gallery makes it, in the app as `corvel`
// assembles it with the 100,000-note library: the list holding every note and the
// editor page showing one. Timed from AppAppearance::set to the last of: the window's
// note list painted, and the editor page painted after it took the new styling (a script
// queued behind the page's `setAppearance` reads the new colour back, then the page's
// next frame). Runs alternate between a dark and a light appearance. Beside it: the
// synchronous part alone (the call's return), and the window's list painted.

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>

#ifndef CORVEL_HAVE_TEST_SUPPORT
int main() {
  std::puts("bench_appearance needs the test support library (configure with CORVEL_BUILD_TESTS=ON)");
  return 1;
}
#else

#include "app/data/local_store.h"
#include "app/models/builtin_appearances.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/list/note_list_pane.h"
#include "app/screens/shell/corvel_app.h"
#include "app/state/app_appearance.h"
#include "app/state/note_list_core.h"
#include "app/widgets/note_list_view.h"
#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"
#include "runner/main_window.h"
#include "support/app_harness.h"
#include "support/bench_data.h"
#include "support/bench_home.h"
#include "support/bench_report.h"
#include "support/event_wait.h"

namespace {

// Notes the time of the latest paint of the widgets it is installed on.
class PaintClock : public QObject {
 public:
  explicit PaintClock(const QElapsedTimer& clock) : _clock(clock) {}
  qint64 last = -1;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) last = _clock.nsecsElapsed();
    return false;
  }

 private:
  const QElapsedTimer& _clock;
};

}  // namespace

int main(int argc, char** argv) {
  AppHarness::prepareProcess();
  QApplication qapp(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("corvel"));
  BenchData::ensure();

  BenchHome home;
  home.installLibrary(BenchData::libraryFile(BenchData::kLarge));
  KeyValueStore prefs(home.configDir() + QStringLiteral("/corvel.conf"));
  prefs.setBool(QStringLiteral("welcomeSeen"), true);
  prefs.sync();
  MemorySecretStore secrets;
  AppHarness app(AppHarness::Options{.prefs = &prefs, .secrets = &secrets, .trace = {}});
  if (!app.startToEditor(60000)) return 1;
  app.window()->resize(1400, 900);

  auto* pane = app.window()->findChild<NoteListPane*>(QStringLiteral("noteListPane"));
  if (!pane || !settle([&] { return !pane->core()->loading() && pane->core()->loadedNotes().size() >= 100000; }, 60000)) {
    std::fprintf(stderr, "the list never held the library\n");
    return 1;
  }
  const QString firstId = pane->core()->loadedNotes().front()->id;
  if (!app.openNote(firstId) || !app.waitEditorLoaded()) {
    std::fprintf(stderr, "the editor never showed a note\n");
    return 1;
  }
  // A mark in the page: a reload of it would lose it.
  app.eval(QStringLiteral("window.__benchMark = 7"));

  QElapsedTimer clock;
  clock.start();
  PaintClock listPaint(clock), pagePaint(clock);
  pane->listView()->viewport()->installEventFilter(&listPaint);
  auto* view = qobject_cast<QWebEngineView*>(app.editor()->webView());
  view->focusProxy()->installEventFilter(&pagePaint);

  const AppearanceSpec looks[2] = {*builtinById(QStringLiteral("paper")), *builtinById(QStringLiteral("charcoal"))};
  BenchReport::Samples whole, sync, window;
  const int runs = BenchReport::runs(15);
  for (int run = 0; run < runs + 1; ++run) {
    const AppearanceSpec& look = looks[run % 2];
    const QString bg = QString::fromStdString(look.toEditorPayload()["background"].get<std::string>()).toUpper();
    // Rest between switches, as a user's clicks are apart (the fade of the last one ends).
    (void)settle([&] { return !app.app()->findChild<QWidget*>(QStringLiteral("themeFade")); }, 5000);
    const qint64 t0 = clock.nsecsElapsed();
    AppAppearance::instance().set(look);
    const qint64 tSync = clock.nsecsElapsed();
    // Queued behind the page's setAppearance: answers once the page has the new look.
    qint64 pageStyled = -1;
    QString seen;
    view->page()->runJavaScript(
        QStringLiteral("getComputedStyle(document.documentElement).getPropertyValue('--bg').trim()"),
        [&](const QVariant& v) {
          seen = v.toString().toUpper();
          pageStyled = clock.nsecsElapsed();
        });
    const bool done = settle([&] {
      return listPaint.last > t0 && pageStyled > 0 && pagePaint.last > pageStyled;
    }, 10000);
    if (!done || seen != bg) {
      std::fprintf(stderr, "run %d: list painted %d, page styled %d (%s for %s), page painted after %d\n", run,
                   int(listPaint.last > t0), int(pageStyled > 0), qPrintable(seen), qPrintable(bg),
                   int(pagePaint.last > pageStyled));
      return 1;
    }
    if (run == 0) continue;  // the first switch warms the style caches
    const qint64 end = std::max(listPaint.last, pagePaint.last);
    whole.add(double(end - t0) / 1e6);
    sync.add(double(tSync - t0) / 1e6);
    window.add(double(listPaint.last - t0) / 1e6);
  }
  if (app.eval(QStringLiteral("window.__benchMark")).toInt() != 7) {
    std::fprintf(stderr, "the editor page was reloaded\n");
    return 1;
  }
  BenchReport::print({.name = QStringLiteral("appearance switch to the window's note list and the editor page painted, 100,000 notes"),
                      .project = whole,
                      .budget = BenchReport::Budget::below,
                      .limit = 150});
  BenchReport::print({.name = QStringLiteral("appearance switch: the call's synchronous part (styles, palette, fade snapshot)"),
                      .project = sync});
  BenchReport::print({.name = QStringLiteral("appearance switch: to the note list painted"), .project = window});
  return 0;
}

#endif
