// bench-options: LIBS corvel_screens Qt6::WebEngineWidgets
// The notes map page in a real web view: 1,000 and 10,000 positioned notes loaded into
// the map with clustering on, from building their markers and the script that carries
// them to the page's answer and the frame after it (budget 500 ms at 10,000), and a pan
// of the clustered map to its next frame; beside the same script with the same markers,
// whose page only counts them.
//   bench_map
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>
#include <QWebEngineView>
#include <cmath>
#include <cstdio>

#include "app/screens/covers/map_page_view.h"
#include "app/screens/covers/note_map_marker.h"
#include "app/services/editor_page_bridge.h"
#include "app/widgets/theme_colors.h"
#include "support/bench_home.h"
#include "support/bench_report.h"
#include "support/web_engine_bench.h"

namespace {

// Notes scattered around a few cities, as a library of travels would have them.
QList<Note> positionedNotes(int count) {
  const double cities[][2] = {{48.86, 2.35}, {52.52, 13.40}, {40.42, -3.70}, {41.90, 12.50}, {51.51, -0.13}};
  QList<Note> notes;
  quint32 seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return double(seed >> 8) / double(1u << 24);
  };
  for (int i = 0; i < count; ++i) {
    Note note;
    note.id = QStringLiteral("n%1").arg(i);
    note.title = QStringLiteral("Note %1 about the walk").arg(i);
    note.body = note.title + QStringLiteral("\nWe walked along the river and stopped for coffee.");
    const auto& city = cities[i % 5];
    note.lat = city[0] + (next() - 0.5) * 0.6;
    note.lon = city[1] + (next() - 0.5) * 0.9;
    if (i % 20 == 0) note.status = QStringLiteral("todo");
    notes << note;
  }
  return notes;
}

// The markers as the pane builds them, in the payload it sends.
QJsonObject payloadOf(const QList<Note>& notes) {
  const ThemeColors& theme = ThemeColors::current();
  NoteMapMarkers markers(theme);
  for (const Note& note : notes) {
    NoteMapMarker marker;
    marker.note = note;
    markers.add(marker, *note.lat, *note.lon);
  }
  return MapPageView::markersPayload(markers.pageJson(), true, theme.primary, theme.onPrimary);
}

// Runs the script and waits for the frame after it, or after `done` holds in the page
// (seen by polling, to about a millisecond); the page notes the longest time between its
// frames from the script's start on in window.__longestGap.
double toNextFrame(EditorPageBridge& bridge, const QString& script, const QString& done = QStringLiteral("true")) {
  QElapsedTimer clock;
  clock.start();
  bridge.runScript(QStringLiteral("window.__framed = false; window.__since = performance.now(); window.__longestGap = 0; "
                                  "%1; (() => { let last = window.__since; const frame = () => requestAnimationFrame(() => { "
                                  "const now = performance.now(); window.__longestGap = Math.max(window.__longestGap, now - last); "
                                  "last = now; if (!(%2)) { frame(); return; } "
                                  "const c = new MessageChannel(); c.port1.onmessage = () => { window.__framed = true; }; "
                                  "c.port2.postMessage(0); }); frame(); })(); true")
                       .arg(script, done));
  bool framed = false;
  while (!framed && clock.elapsed() < 60000) {
    bool answered = false;
    bridge.runScript(QStringLiteral("window.__framed === true"), [&](const QVariant& v) {
      framed = v.toBool();
      answered = true;
    });
    while (!answered) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return double(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  prepareWebEngineBench();
  BenchHome home;
  QApplication app(argc, argv);
  ThemeColors::setCurrent(ThemeColors::defaultDark());

  MapPageView view;
  view.resize(1200, 800);
  view.show();
  view.start({48.86, 2.35, 5});
  if (!TestWait::until([&] { return view.isReady(); }, 60000)) {
    std::fprintf(stderr, "the map page never became ready\n");
    return 1;
  }
  EditorPageBridge& bridge = *view.bridge();
  // Tiles are not what is measured: the page gets no base layer.
  for (const int count : {1000, 10000}) {
    const QList<Note> notes = positionedNotes(count);
    const int runs = BenchReport::runs(5);
    BenchReport::Samples load, bare, built, gaps;
    for (int i = 0; i < runs; ++i) {
      // The pane's part (the markers and the script's text) and the page's, to the frame
      // after it.
      QElapsedTimer clock;
      clock.start();
      const QString script = EditorPageBridge::encodeCall(QStringLiteral("mapSetMarkers"), {payloadOf(notes)});
      const double build = double(clock.nsecsElapsed()) / 1e6;
      built.add(build);
      // Clustered markers are added in chunks: the load ends with the frame after the last.
      load.add(build + toNextFrame(bridge, script, QStringLiteral("!mapState().loading")));
      bool answered = false;
      bridge.runScript(QStringLiteral("window.__longestGap"), [&](const QVariant& v) {
        gaps.add(v.toDouble());
        answered = true;
      });
      while (!answered) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      clock.restart();
      const QString counted =
          QStringLiteral("((p) => p.markers.length)(%1)").arg(EditorPageBridge::jsonLiteral(payloadOf(notes)));
      const double buildAgain = double(clock.nsecsElapsed()) / 1e6;
      bare.add(buildAgain + toNextFrame(bridge, counted));
    }
    BenchReport::print({.name = QStringLiteral("map: %1 positioned notes loaded, clustered, to the next frame").arg(count),
                        .project = load,
                        .reference = QStringLiteral("the same markers handed to the page and counted"),
                        .ref = bare,
                        .budget = count == 10000 ? BenchReport::Budget::below : BenchReport::Budget::none,
                        .limit = 500,
                        .note = QStringLiteral("%1 markers").arg(count)});

    BenchReport::print({.name = QStringLiteral("map: the page's longest time between two frames while %1 notes load").arg(count),
                        .project = gaps,
                        .note = QStringLiteral("from the script's start")});

    BenchReport::print({.name = QStringLiteral("map: the markers of %1 notes built by the pane").arg(count),
                        .project = built,
                        .note = QStringLiteral("with the script's text; part of the load above")});

    BenchReport::Samples pan, still;
    // At zoom 7 a pixel is 360 / (256 * 2^7) degrees of longitude.
    const double zoom = 7;
    const double step = 300 * 360.0 / (256.0 * std::pow(2.0, zoom));
    for (int i = 0; i < runs * 4; ++i) {
      const double lng = 2.35 + (i % 2 ? 0 : step);
      pan.add(toNextFrame(bridge, QStringLiteral("mapMoveTo(48.86, %1, %2)").arg(lng).arg(zoom)));
      still.add(toNextFrame(bridge, QStringLiteral("0")));
    }
    BenchReport::print({.name = QStringLiteral("map: a 300 px pan with %1 clustered notes, to the next frame").arg(count),
                        .project = pan,
                        .reference = QStringLiteral("a call that moves nothing"),
                        .ref = still,
                        .note = QStringLiteral("%1 markers").arg(count)});
  }
  return 0;
}
