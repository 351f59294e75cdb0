// bench-options: LIBS Qt6::WebEngineWidgets
// The editor page alone, in a real web view, on a note of about 50 KB, timed inside the
// page: a keystroke in the middle of the note to the paint that shows it (and to the end
// of the page's own handling of the change), and the page's
// document read back (getDocPair) after a one-character edit, beside the whole note
// written anew by the serializer.
//   bench_editor_page

#include <QApplication>
#include <QTest>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>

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
  window.__workTimes = [];
  let pressed = 0;
  document.addEventListener("keydown", (e) => {
    const start = performance.now();
    pressed = start;
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => window.__keyTimes.push(performance.now() - start);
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

}  // namespace

int main(int argc, char** argv) {
  prepareWebEngineBench();
  BenchHome home;
  QApplication app(argc, argv);

  EditorPageBridge bridge;
  bool ready = false;
  bridge.setHandler("ready", [&ready](const QJsonArray&, const EditorPageBridge::Reply& reply) {
    ready = true;
    reply();
  });
  QWebEngineView view;
  view.setPage(bridge.page());
  view.resize(900, 800);
  view.show();
  bridge.load();
  if (!QTest::qWaitFor([&] { return ready; }, 60000)) {
    std::fprintf(stderr, "the editor page never became ready\n");
    return 1;
  }
  const QString note = BenchData::markdown(7, 50000);
  evalIn(bridge.page(), EditorPageBridge::encodeCall("mount", {note, "", "corvelmedia://m", "light"}), 60000);
  const QString bytes = QString::number(note.toUtf8().size());

  const int runs = std::max(10, BenchReport::runs(30));
  evalIn(bridge.page(), QString::fromUtf8(kKeyProbe));
  view.setFocus();
  for (int i = 0; i < runs; ++i) {
    QTest::keyClick(view.focusProxy(), Qt::Key_A);
    QTest::qWaitFor([&] { return evalIn(bridge.page(), "window.__keyTimes.length").toInt() > i; }, 5000);
    QTest::qWait(20);
  }
  const QJsonArray keys = QJsonDocument::fromJson(evalIn(bridge.page(), "JSON.stringify(window.__keyTimes)")
                                                      .toString().toUtf8()).array();
  BenchReport::print({.name = QStringLiteral("editor page: keystroke to its paint in a 50 KB note"),
                      .project = samplesOf(keys),
                      .budget = BenchReport::Budget::below,
                      .limit = 16,
                      .note = bytes + " bytes"});

  const QJsonArray work = QJsonDocument::fromJson(evalIn(bridge.page(), "JSON.stringify(window.__workTimes)")
                                                      .toString().toUtf8()).array();
  BenchReport::print({.name = QStringLiteral("editor page: keystroke to the end of the page's change handling"),
                      .project = samplesOf(work),
                      .note = bytes + " bytes"});

  const QJsonObject save = jsonObjectOf(
      evalIn(bridge.page(), QString::fromUtf8(kSaveProbe) + "(" + QString::number(runs) + ")", 60000));
  BenchReport::print({.name = QStringLiteral("editor page: getDocPair after a one-character edit of a 50 KB note"),
                      .project = samplesOf(save.value("pair").toArray()),
                      .reference = QStringLiteral("the whole note written anew by the serializer"),
                      .ref = samplesOf(save.value("whole").toArray()),
                      .budget = BenchReport::Budget::below,
                      .limit = 5,
                      .note = bytes + " bytes"});
  return keys.isEmpty() || save.isEmpty() ? 1 : 0;
}
