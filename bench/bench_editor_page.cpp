// bench-options: LIBS Qt6::WebEngineWidgets
// The editor page alone, in a real web view: the page's start, from creating it to its
// "ready" (the first page of the process, which starts the web engine, and later ones);
// then, on a note of about 50 KB, a keystroke in the middle of the note to the paint that
// shows it, timed inside the page (and to the end of the page's own handling of the
// change), the same keystroke from the key event the app's window gets to that paint
// (typing latency), and the page's document read back (getDocPair) after a one-character
// edit, beside the whole note written anew by the serializer; and find over that note.
//   bench_editor_page

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "support/editor_page_harness.h"
#include "support/bench_data.h"
#include "support/bench_home.h"
#include "support/bench_report.h"
#include "support/web_engine_bench.h"

namespace {

BenchReport::Samples samplesOf(const QJsonArray& values) {
  BenchReport::Samples out;
  for (const QJsonValue& v : values) out.add(v.toDouble());
  return out;
}

// Times in the page itself: keydown to the first task after the frame that shows it.
const char* kKeyProbe = R"JS(
(function () {
  window.__keyTimes = [];
  window.__paintEpochs = [];
  window.__workTimes = [];
  let pressed = 0;
  document.addEventListener("keydown", (e) => {
    const start = performance.now();
    pressed = start;
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        const now = performance.now();
        window.__keyTimes.push(now - start);
        window.__paintEpochs.push(performance.timeOrigin + now);
      };
      channel.port2.postMessage(0);
    });
  }, true);
  const ed = document.querySelector(".doc").editor;
  // Listeners run in order: this one ends the page's own handling of the change.
  ed.on("update", () => {
    if (pressed) window.__workTimes.push(performance.now() - pressed);
    pressed = 0;
  });
  ed.commands.focus();
  ed.commands.setTextSelection(Math.floor(ed.state.doc.content.size / 2));
  return true;
})()
)JS";

// One-character edits in the middle, each followed by the read the app makes before a save;
// beside it the serializer's write of the whole note.
const char* kSaveProbe = R"JS(
(function (runs) {
  const ed = document.querySelector(".doc").editor;
  const pair = [], whole = [];
  for (let i = 0; i < runs; i++) {
    ed.commands.insertContentAt(Math.floor(ed.state.doc.content.size / 2), "x");
    let t = performance.now();
    const reply = getDocPair();
    pair.push(performance.now() - t);
    if (!reply.includes("x")) return null;
    t = performance.now();
    ed.storage.markdown.getMarkdown();
    whole.push(performance.now() - t);
  }
  return JSON.stringify({ pair, whole });
})
)JS";

// Find over the whole note as the find bar asks it, a new query each time (alternating
// two, so that nothing is answered from the last run), and a step to the next match.
const char* kFindProbe = R"JS(
(function (runs) {
  const queries = ["the", "and"];
  const search = [], step = [];
  let count = 0;
  for (let i = 0; i < runs; i++) {
    let t = performance.now();
    const answer = JSON.parse(window.search(queries[i % 2], false));
    search.push(performance.now() - t);
    count = answer.count;
    t = performance.now();
    window.searchNext();
    step.push(performance.now() - t);
  }
  window.searchClear();
  return JSON.stringify({ search, step, count });
})
)JS";

// A note opened into the page, timed inside it: from the call the app makes (setDoc) to
// the end of that call, and to the first task after the frame that shows the note.
const char* kLoadProbe = R"JS(
(function (notes, runs) {
  window.__loadTimes = [];
  window.__loadScript = [];
  let i = 0;
  const next = () => {
    if (i >= runs) return;
    const start = performance.now();
    setDoc(notes[i % notes.length]);
    window.__loadScript.push(performance.now() - start);
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        window.__loadTimes.push(performance.now() - start);
        i++;
        setTimeout(next, 30);
      };
      channel.port2.postMessage(0);
    });
  };
  next();
  return true;
})
)JS";

// A page in a shown view, from its creation to its "ready"; null when it never said it.
struct ReadyPage {
  std::unique_ptr<EditorPageBridge> bridge = std::make_unique<EditorPageBridge>();
  std::unique_ptr<QWebEngineView> view = std::make_unique<QWebEngineView>();
  bool ready = false;

  ReadyPage() {
    bridge->setHandler("ready", [this](const QJsonArray&, const EditorPageBridge::Reply& reply) {
      ready = true;
      reply();
    });
    view->setPage(enginePage(bridge->page()));
    view->resize(900, 800);
    view->show();
    bridge->load();
  }
  ~ReadyPage() { view.reset(); }
};

}  // namespace

int main(int argc, char** argv) {
  prepareWebEngineBench();
  BenchHome home;
  QApplication app(argc, argv);

  // Page ready: the first page of the process, then fresh pages while one stays open.
  // Beside each, the page's own part: from the start of its navigation to its "ready".
  BenchReport::Samples firstReady, laterReady, firstInPage, laterInPage;
  const auto readyRun = [](BenchReport::Samples& into, BenchReport::Samples& inPage) {
    QElapsedTimer clock;
    clock.start();
    ReadyPage fresh;
    double readyAt = -1;
    fresh.bridge->setHandler("ready", [&](const QJsonArray&, const EditorPageBridge::Reply& reply) {
      fresh.ready = true;
      readyAt = double(clock.nsecsElapsed()) / 1e6;
      reply();
    });
    if (!TestWait::until([&] { return fresh.ready; }, 60000)) return false;
    into.add(readyAt);
    // performance.now() counts from the navigation's start: less the time since "ready".
    const double pageNow = pageValue(fresh.bridge->page(), QStringLiteral("performance.now()")).toDouble();
    inPage.add(pageNow - (double(clock.nsecsElapsed()) / 1e6 - readyAt));
    return true;
  };
  if (!readyRun(firstReady, firstInPage)) {
    std::fprintf(stderr, "the editor page never became ready\n");
    return 1;
  }
  ReadyPage opened;
  if (!TestWait::until([&] { return opened.ready; }, 60000)) return 1;
  for (int i = 0; i < BenchReport::runs(5); ++i)
    if (!readyRun(laterReady, laterInPage)) return 1;
  BenchReport::print({.name = QStringLiteral("editor page ready, the process's first page"),
                      .project = firstReady,
                      .note = QStringLiteral("web engine started with it; in the page from its navigation %1 ms")
                                  .arg(firstInPage.min(), 0, 'f', 0)});
  BenchReport::print({.name = QStringLiteral("editor page ready, a further page"),
                      .project = laterReady,
                      .note = QStringLiteral("in the page from its navigation: min %1 ms, median %2 ms")
                                  .arg(laterInPage.min(), 0, 'f', 0)
                                  .arg(laterInPage.median(), 0, 'f', 0)});

  EditorPageBridge& bridge = *opened.bridge;
  QWebEngineView& view = *opened.view;
  const QString note = BenchData::markdown(7, 50000);
  pageValue(bridge.page(), EditorPageBridge::encodeCall("mount", {note, "", "corvelmedia://m", "light"}), 60000);
  const QString bytes = QString::number(note.toUtf8().size());

  // Two notes taking turns, so that no load finds its note already shown.
  const QString other = BenchData::markdown(8, 50000);
  const int loads = std::max(6, BenchReport::runs(12));
  pageValue(bridge.page(), QString::fromUtf8(kLoadProbe) + "(" +
                            EditorPageBridge::jsonLiteral(QJsonArray{other, note}) + "," + QString::number(loads) + ")");
  pageWaitFor(bridge.page(), QStringLiteral("window.__loadTimes.length >= %1").arg(loads), 60000);
  const QJsonArray loadTimes = QJsonDocument::fromJson(pageValue(bridge.page(), "JSON.stringify(window.__loadTimes)")
                                                           .toString().toUtf8()).array();
  const QJsonArray loadScript = QJsonDocument::fromJson(pageValue(bridge.page(), "JSON.stringify(window.__loadScript)")
                                                            .toString().toUtf8()).array();
  BenchReport::print({.name = QStringLiteral("editor page: a 50 KB note loaded (setDoc) to its paint"),
                      .project = samplesOf(loadTimes),
                      .note = QStringLiteral("%1 bytes; the call itself: min %2 ms")
                                  .arg(bytes)
                                  .arg(samplesOf(loadScript).min(), 0, 'f', 1)});
  pageValue(bridge.page(), EditorPageBridge::encodeCall("setDoc", {note}));

  const int runs = std::max(10, BenchReport::runs(30));
  pageValue(bridge.page(), QString::fromUtf8(kKeyProbe));
  view.setFocus();
  BenchReport::Samples typing;
  std::vector<double> sent;
  for (int i = 0; i < runs; ++i) {
    sent.push_back(epochMillis());
    QTest::keyClick(view.focusProxy(), Qt::Key_A);
    if (!pageWaitFor(bridge.page(), QStringLiteral("window.__keyTimes.length > %1").arg(i), 5000)) break;
    TestWait::run(20);
  }
  const QJsonArray keys = QJsonDocument::fromJson(pageValue(bridge.page(), "JSON.stringify(window.__keyTimes)")
                                                      .toString().toUtf8()).array();
  BenchReport::print({.name = QStringLiteral("editor page: keystroke to its paint in a 50 KB note"),
                      .project = samplesOf(keys),
                      .budget = BenchReport::Budget::below,
                      .limit = 16,
                      .note = bytes + " bytes"});

  const QJsonArray paints = QJsonDocument::fromJson(pageValue(bridge.page(), "JSON.stringify(window.__paintEpochs)")
                                                        .toString().toUtf8()).array();
  for (qsizetype i = 0; i < paints.size() && i < qsizetype(sent.size()); ++i)
    typing.add(paints.at(i).toDouble() - sent[size_t(i)]);
  BenchReport::print({.name = QStringLiteral("typing latency: the window's key event to its paint, 50 KB note"),
                      .project = typing,
                      .budget = BenchReport::Budget::below,
                      .limit = 16,
                      .note = bytes + " bytes"});

  const QJsonArray work = QJsonDocument::fromJson(pageValue(bridge.page(), "JSON.stringify(window.__workTimes)")
                                                      .toString().toUtf8()).array();
  BenchReport::print({.name = QStringLiteral("editor page: keystroke to the end of the page's change handling"),
                      .project = samplesOf(work),
                      .note = bytes + " bytes"});

  const QJsonObject save = jsonObjectOf(
      pageValue(bridge.page(), QString::fromUtf8(kSaveProbe) + "(" + QString::number(runs) + ")", 60000));
  BenchReport::print({.name = QStringLiteral("editor page: getDocPair after a one-character edit of a 50 KB note"),
                      .project = samplesOf(save.value("pair").toArray()),
                      .reference = QStringLiteral("the whole note written anew by the serializer"),
                      .ref = samplesOf(save.value("whole").toArray()),
                      .budget = BenchReport::Budget::below,
                      .limit = 5,
                      .note = bytes + " bytes"});

  const QJsonObject find = jsonObjectOf(
      pageValue(bridge.page(), QString::fromUtf8(kFindProbe) + "(" + QString::number(runs) + ")", 60000));
  BenchReport::print({.name = QStringLiteral("editor page: find over a 50 KB note"),
                      .project = samplesOf(find.value("search").toArray()),
                      .reference = QStringLiteral("a step to the next match"),
                      .ref = samplesOf(find.value("step").toArray()),
                      .budget = BenchReport::Budget::below,
                      .limit = 30,
                      .note = bytes + " bytes, " + QString::number(find.value("count").toInt()) + " matches"});
  return keys.isEmpty() || save.isEmpty() || find.isEmpty() ? 1 : 0;
}
