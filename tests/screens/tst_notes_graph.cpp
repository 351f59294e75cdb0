// test-options: WEBENGINE TIMEOUT 900 LIBS corvel_app_harness Qt6::WebEngineWidgets
// The graph cover as the application assembles it, with the real graph page: what the
// pane tells the page and when, what the page's clicks and keys do, the remembered
// camera, and a picture of a small linked library.
#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QWheelEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>


#include "app/data/local_store.h"
#include "app/screens/covers/graph_message_card.h"
#include "app/screens/covers/notes_graph_pane.h"
#include "app/screens/shell/wide_shell.h"
#include "app/services/graph_page_bridge.h"
#include "app/widgets/cover_choice_bar.h"
#include "app/widgets/cover_peek_card.h"
#include "app/state/note_graph_loader.h"
#include "app/state/workspace_controller.h"
#include "app/util/js_literal.h"
#include "runner/main_window.h"
#include "support/app_harness.h"
#include "support/configured_app.h"
#include "support/shell_screenshots.h"
#include "support/test_wait.h"

namespace {

// What passed between pane and page, in order: "page:<handler>" for the page's calls and
// the function name of each script the pane sent.
struct BridgeLog {
  QStringList events;
  QStringList scripts;

  void attach(GraphPageBridge* bridge) {
    QObject::connect(bridge, &GraphPageBridge::handled, bridge,
                     [this](const QString& name) { events << QStringLiteral("page:") + name; });
    QObject::connect(bridge, &GraphPageBridge::scriptSent, bridge, [this](const QString& script) {
      static const QString opening = QStringLiteral("window.CorvelGraph && CorvelGraph.");
      const QString call = script.mid(opening.size());
      events << call.left(call.indexOf(QLatin1Char('(')));
      scripts << script;
    });
  }
  void clear() {
    events.clear();
    scripts.clear();
  }
  QStringList calls() const {
    QStringList out;
    for (const QString& e : events)
      if (!e.startsWith(QLatin1String("page:"))) out << e;
    return out;
  }
  QString last(const QString& function) const {
    for (qsizetype i = scripts.size() - 1; i >= 0; --i)
      if (scripts[i].contains(QStringLiteral("CorvelGraph.") + function + QLatin1Char('('))) return scripts[i];
    return {};
  }
};

}  // namespace

class TestNotesGraph : public QObject {
  Q_OBJECT

  ConfiguredApp _app;
  BridgeLog _log;
  QStringList _ids;  // the fixture's notes, in the order written

  WorkspaceController& ws() const { return _app.app->workspace(); }
  NotesGraphPane* pane() const { return _app.app->shell()->graphPane(); }

  QVariant evalGraph(const QString& script) const {
    bool done = false;
    QVariant result;
    pane()->bridge()->page()->runScript(script, [&](const QVariant& value) {
      result = value;
      done = true;
    });
    if (!TestWait::until([&] { return done; }, 10000)) qWarning("graph page did not answer: %s", qPrintable(script));
    return result;
  }
  // A handler call made by script on the page's own channel, as the page makes its calls.
  bool pageCall(const QString& name, const QString& argsJson) {
    const qsizetype before = _log.events.count(QStringLiteral("page:") + name);
    // One channel of the test's own, made once: each channel takes the transport's answers.
    evalGraph(QStringLiteral("(window.__testCall ? Promise.resolve(window.__testCall) : new Promise((done) => "
                             "new QWebChannel(qt.webChannelTransport, (c) => done(window.__testCall = c.objects.corvel)))"
                             ").then((host) => host.call(%1, %2)); true")
                  .arg(jsStringLiteral(name), argsJson));
    return TestWait::until([&] { return _log.events.count(QStringLiteral("page:") + name) > before; }, 10000);
  }
  // Where the page draws the node, once the layout has placed it.
  std::optional<QPoint> nodePoint(const QString& id) {
    std::optional<QPoint> point;
    const bool placed = TestWait::until(
        [&] {
          const QString text =
              evalGraph(QStringLiteral("JSON.stringify(CorvelGraph.screenPoint(%1))").arg(jsStringLiteral(id))).toString();
          const QVariantMap p = QJsonDocument::fromJson(text.toUtf8()).toVariant().toMap();
          if (p.isEmpty()) return false;
          point = QPoint(qRound(p.value("x").toDouble()), qRound(p.value("y").toDouble()));
          return true;
        },
        10000);
    return placed ? point : std::nullopt;
  }
  // A choice of the title bar's layout chooser, as the user presses it.
  void chooseLayout(const QString& label) const {
    for (QPushButton* b : pane()->layoutChooser()->buttons())
      if (b->text() == label) b->click();
  }
  bool peekUnlocked() const {
    return TestWait::until([&] { return pane()->peekCard() && !pane()->peekCard()->locked(); }, 5000);
  }
  bool clickNode(const QString& id) { return pageCall(QStringLiteral("nodeClick"), QStringLiteral("[%1]").arg(jsStringLiteral(id))); }
  // A click of the pointer on the page at a point of the view.
  // The page finds what lies under the pointer on a hover canvas it repaints at most every
  // 800 ms, so the pointer rests on the point before it presses.
  void clickPage(const QPoint& at) const {
    QWidget* target = pane()->webView()->focusProxy();
    QTest::mouseMove(target, at + QPoint(1, 0));
    QTest::mouseMove(target, at);
    TestWait::run(1000);
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at, 30);
  }
  // The calls from the last setData on, up to the next call of another kind of step.
  QStringList afterData() const {
    const QStringList calls = _log.calls();
    const qsizetype at = calls.lastIndexOf(QStringLiteral("setData"));
    if (at < 0) return {};
    const qsizetype end = calls.indexOf(QStringLiteral("setLabels"), at);
    return calls.mid(at, end < 0 ? -1 : end - at + 1);
  }
  bool waitReady() const { return TestWait::until([&] { return pane()->isReady(); }, 30000); }
  bool waitCall(const QString& function, qsizetype count = 1) const {
    return TestWait::until([&] { return _log.calls().count(function) >= count; }, 10000);
  }

 private slots:
  void initTestCase() {
    QVERIFY(_app.startApp(QString()));
    LocalStore& store = *_app.app->store();
    // Three dozen notes: a chain of links, a few cross links and tags in two trees.
    const QStringList tags[] = {{"work/projects"}, {"work/ideas"}, {"home/ideas"}, {"reading"}, {}};
    for (int i = 0; i < 36; ++i) {
      QString body = QStringLiteral("# Note %1\nA few words about note %1.").arg(i);
      if (i > 0) body += QStringLiteral("\nSee corvel://note/%1").arg(_ids.last());
      if (i > 6) body += QStringLiteral(" and corvel://note/%1").arg(_ids.at(i % 7));
      _ids << store.upsertNoteLocal(body, tags[i % 5]).id;
    }
    ws().bumpRevision();
  }

  void theFirstReadyLoadsAndSendsTheFourCallsInOrder() {
    QVERIFY(!pane()->bridge());  // no page before the cover is first shown
    ws().setGraphView(true);
    QVERIFY(pane()->bridge());
    _log.attach(pane()->bridge());
    // The notes are being read: the cover says it is loading, and nothing yet of how many
    // notes there are.
    auto* card = pane()->findChild<GraphMessageCard*>(QStringLiteral("graphMessageCard"));
    auto* loading = pane()->findChild<QWidget*>(QStringLiteral("graphLoading"));
    QVERIFY(card && loading);
    QVERIFY(loading->isVisibleTo(pane()) && !card->isVisibleTo(pane()));
    QCOMPARE(pane()->statusText(), QString());
    QVERIFY(waitReady());
    QVERIFY(waitCall(QStringLiteral("setLabels")));
    QVERIFY(!loading->isVisibleTo(pane()) && !card->isVisibleTo(pane()));
    // Nothing went to the page before it said it was ready.
    const qsizetype ready = _log.events.indexOf(QStringLiteral("page:graphReady"));
    QVERIFY(ready >= 0);
    for (qsizetype i = 0; i < ready; ++i) QVERIFY2(_log.events[i].startsWith("page:"), qPrintable(_log.events[i]));
    // No camera is remembered yet, so none is sent.
    QVERIFY2(afterData() == (QStringList{"setData", "setSelected", "setLabels"}), qPrintable(_log.calls().join(' ')));
    QVERIFY(_log.last("setData").contains(QStringLiteral("\"kind\":\"links\"")));
    QCOMPARE(pane()->graph().nodes.size(), 36);
    QCOMPARE(pane()->statusText(), QStringLiteral("36 notes · 64 links"));
    QVERIFY(TestWait::until([&] { return _log.events.contains(QStringLiteral("page:graphData")); }, 10000));
  }

  void aClickOnANoteOpensItsPeek() {
    const QString id = _ids.at(3);
    // Once the layout has cooled and the graph is fitted, the node stays where the pointer finds it.
    const QRect view = pane()->webView()->rect().adjusted(10, 10, -10, -10);
    std::optional<QPoint> at;
    QVERIFY(TestWait::until(
        [&] {
          const std::optional<QPoint> before = nodePoint(id);
          TestWait::run(300);
          at = nodePoint(id);
          if (!before || !at || (*before - *at).manhattanLength() > 1) return false;
          if (view.contains(*at)) return true;
          evalGraph("CorvelGraph.zoomToFit(); true");
          return false;
        },
        40000));
    _log.clear();
    clickPage(*at);
    QVERIFY2(TestWait::until([&] { return pane()->peekedId() == std::optional<QString>(id); }, 10000),
             qPrintable(_log.events.join(' ') + QStringLiteral(" at %1,%2").arg(at->x()).arg(at->y())));
    QVERIFY(waitCall(QStringLiteral("focusNode")));
    QVERIFY(_log.last("focusNode").endsWith(QStringLiteral(", 450)")));
    // Asked again, the open peek only brings its node into view.
    _log.clear();
    QVERIFY(clickNode(id));
    QVERIFY(waitCall(QStringLiteral("focusNode")));
    QCOMPARE(_log.calls(), QStringList{"focusNode"});
    // A note outside the graph and the bare hub prefix do nothing at all.
    _log.clear();
    QVERIFY(pageCall(QStringLiteral("nodeClick"), QStringLiteral("[\"NOSUCHNOTE\"]")));
    QVERIFY(pageCall(QStringLiteral("nodeClick"), QStringLiteral("[\"tag:\"]")));
    QCOMPARE(_log.calls(), QStringList{});
    QCOMPARE(pane()->peekedId(), std::optional<QString>(id));
    QVERIFY(peekUnlocked());
    QVERIFY(pageCall(QStringLiteral("emptyClick"), QStringLiteral("[]")));
    QCOMPARE(pane()->peekedId(), std::nullopt);
    QVERIFY(!pane()->peekCard());
  }

  void openOnANotePeekSelectsTheNote() {
    const QString id = _ids.at(8);
    QVERIFY(clickNode(id));
    QVERIFY(pane()->peekCard());
    QCOMPARE(pane()->peekCard()->titleText(), QStringLiteral("Note 8"));
    QPushButton* open = pane()->peekCard()->actionButton();
    QVERIFY(open);
    QCOMPARE(open->text(), QStringLiteral("Open"));
    QVERIFY(peekUnlocked());
    _log.clear();
    open->click();
    QCOMPARE(ws().selectedNoteId(), std::optional<QString>(id));
    QVERIFY(!ws().graphView());
    QCOMPARE(ws().returnToCover(), std::optional<CoverKind>(CoverKind::graph));
    // The graph waits paused behind the note.
    QVERIFY(waitCall(QStringLiteral("pause")));
    ws().setGraphView(true);
    QVERIFY(ws().graphView());
    QVERIFY(waitCall(QStringLiteral("resume")));
    QVERIFY(peekUnlocked());
    QVERIFY(pageCall(QStringLiteral("emptyClick"), QStringLiteral("[]")));
    QVERIFY(!pane()->peekedId());
  }

  void cycleHitsStepsByTheWholePart() {
    // Hits come from the device's search; "words about" is in every note.
    pane()->searchField()->setFocus();
    // Typed and taken back before the search starts: nothing is searched, the highlight clears.
    _log.clear();
    QTest::keyClicks(pane()->searchField(), QStringLiteral("zz"));
    QTest::keyClick(pane()->searchField(), Qt::Key_Backspace);
    QTest::keyClick(pane()->searchField(), Qt::Key_Backspace);
    QVERIFY(waitCall(QStringLiteral("setHighlight")));
    TestWait::run(NotesGraphPane::kSearchDebounceMs + 200);
    QCOMPARE(_log.calls(), QStringList{"setHighlight"});
    QVERIFY(_log.last("setHighlight").contains(QStringLiteral("{\"hits\":{},\"query\":\"\"}")));
    QTest::keyClicks(pane()->searchField(), QStringLiteral("words about"));
    QVERIFY(TestWait::until([&] { return pane()->orderedHitIds().size() == 36; }, 10000));
    QCOMPARE(pane()->statusText(), QStringLiteral("36 hits"));
    QCOMPARE(pane()->hitIndex(), 0);
    struct Step {
      const char* args;
      int index;
    };
    for (const Step& s : {Step{"[2.7]", 2}, Step{"[-1]", 1}, Step{"[\"x\"]", 2}, Step{"[]", 3}, Step{"[-4]", 35}}) {
      QVERIFY(pageCall(QStringLiteral("cycleHits"), QString::fromLatin1(s.args)));
      QCOMPARE(pane()->hitIndex(), s.index);
    }
    QVERIFY(_log.last("focusNode").endsWith(QStringLiteral(", 550)")));
  }

  void escapeClosesPeekThenTextThenFocusThenTheCover() {
    QVERIFY(clickNode(_ids.at(5)));
    QVERIFY(pane()->peekedId());
    // Escape while the freshly opened peek is locked does nothing.
    QTest::keyClick(pane()->searchField(), Qt::Key_Escape);
    QVERIFY(pane()->peekedId());
    QVERIFY(peekUnlocked());
    pane()->searchField()->setFocus();
    QVERIFY(TestWait::until([&] { return pane()->searchField()->hasFocus(); }, 5000));
    QVERIFY(!pane()->searchField()->text().isEmpty());
    QTest::keyClick(pane()->searchField(), Qt::Key_Escape);
    QCOMPARE(pane()->peekedId(), std::nullopt);
    QVERIFY(!pane()->searchField()->text().isEmpty());
    QTest::keyClick(pane()->searchField(), Qt::Key_Escape);
    QVERIFY(pane()->searchField()->text().isEmpty());
    QVERIFY(pane()->orderedHitIds().isEmpty());
    QVERIFY(_log.last("setHighlight").contains(QStringLiteral("{\"hits\":{},\"query\":\"\"}")));
    QVERIFY(pane()->searchField()->hasFocus());
    QTest::keyClick(pane()->searchField(), Qt::Key_Escape);
    QVERIFY(!pane()->searchField()->hasFocus());
    QVERIFY(ws().graphView());
    // The page's Escape, with nothing left to close, closes the cover.
    QVERIFY(pageCall(QStringLiteral("escape"), QStringLiteral("[]")));
    QVERIFY(!ws().graphView());
    ws().setGraphView(true);
    QVERIFY(ws().graphView());
  }

  void theCameraComesBackAndAViewChangeClearsIt() {
    // The camera moves of the earlier cases (focusing a node takes up to 450 ms) end first.
    TestWait::run(1000);
    // The app's own restoring is not reported; the user's wheel on the page is.
    QVERIFY(evalGraph("CorvelGraph.setCamera({x: 12, y: -30, z: 400, lx: 12, ly: -30, lz: 0}); true").toBool());
    QWidget* target = pane()->webView()->focusProxy();
    const QPointF centre = QRectF(target->rect()).center();
    QWheelEvent wheel(centre, target->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
    QVERIFY(TestWait::until([&] { return ws().hasGraphCamera() && *ws().graphCameraZ() < 399; }, 10000));
    const double x = *ws().graphCameraX(), y = *ws().graphCameraY(), z = *ws().graphCameraZ();
    QVERIFY2(qAbs(x - 12) < 2 && qAbs(y + 30) < 2, qPrintable(QStringLiteral("%1 %2").arg(x).arg(y)));
    // Ignored: a camera without a number x; kept: one without a look-at point.
    QVERIFY(pageCall(QStringLiteral("cameraChange"), QStringLiteral("[{\"x\":\"a\",\"y\":1,\"z\":2}]")));
    QCOMPARE(*ws().graphCameraZ(), z);
    QVERIFY(pageCall(QStringLiteral("cameraChange"), QStringLiteral("[{\"x\":%1,\"y\":%2,\"z\":%3}]").arg(QString::number(x, 'g', 17), QString::number(y, 'g', 17), QString::number(z, 'g', 17))));
    QCOMPARE(*ws().graphCameraLx(), 0.0);

    // Away from the cover a note is written; coming back rebuilds and restores the camera.
    ws().setGraphView(false);
    _app.app->store()->upsertNoteLocal(QStringLiteral("# Late note"), {});
    ws().bumpRevision();
    _log.clear();
    ws().setGraphView(true);
    QVERIFY(waitCall(QStringLiteral("setLabels")));
    QVERIFY2(_log.calls().startsWith(QStringLiteral("resume")), qPrintable(_log.calls().join(QLatin1Char(' '))));
    QCOMPARE(afterData(), (QStringList{"setData", "setCamera", "setSelected", "setLabels"}));
    const QString sent = _log.last("setCamera");
    const QJsonObject camera =
        QJsonDocument::fromJson(sent.mid(sent.indexOf('(') + 1).chopped(1).toUtf8()).object();
    QCOMPARE(camera.value("x").toDouble(), x);
    QCOMPARE(camera.value("z").toDouble(), z);
    QCOMPARE(camera.value("lx").toDouble(), 0.0);

    // A view change (a tag chosen) forgets it, and the next rebuild sends none.
    _log.clear();
    ws().selectTag(QStringLiteral("work"));
    QVERIFY(!ws().hasGraphCamera());
    QVERIFY(waitCall(QStringLiteral("setLabels")));
    QVERIFY(!_log.calls().contains(QStringLiteral("setCamera")));
    QCOMPARE(pane()->graph().nodes.size(), 15);
    ws().selectTag(std::nullopt);
  }

  void aTagHubClickOpensTheTagPeek() {
    chooseLayout(QStringLiteral("Tags"));
    QCOMPARE(pane()->kind(), NoteGraphKind::tags);
    QVERIFY(TestWait::until([&] { return pane()->graph().kind == NoteGraphKind::tags; }, 10000));
    QVERIFY(TestWait::until([&] { return _log.last("setData").contains("\"kind\":\"tags\""); }, 10000));
    QVERIFY(pageCall(QStringLiteral("nodeClick"), QStringLiteral("[\"tag:work/ideas\"]")));
    QCOMPARE(pane()->peekedId(), std::optional<QString>("tag:work/ideas"));
    QVERIFY(pane()->peekCard());
    QVERIFY(std::holds_alternative<CoverTagPeek>(pane()->peekCard()->fields().peek));
    QCOMPARE(std::get<CoverTagPeek>(pane()->peekCard()->fields().peek).notes.size(), 7);
    QVERIFY(peekUnlocked());
    QVERIFY(_log.last("focusNode").contains(QStringLiteral("\"tag:work/ideas\", 450)")));
    // The filter button says what a press does, before and after each press.
    for (const auto& [label, active] : {std::pair{"Show only this tag", false}, std::pair{"Show all tags", true},
                                        std::pair{"Show only this tag", false}}) {
      if (active != ws().activeTag().has_value()) {
        QVERIFY(peekUnlocked());
        pane()->peekCard()->actionButton()->click();
      }
      QVERIFY(TestWait::until([&] { return ws().activeTag().has_value() == active; }, 5000));
      QVERIFY(TestWait::until([&] { return pane()->peekCard() && pane()->peekCard()->actionButton(); }, 5000));
      QCOMPARE(pane()->peekCard()->actionButton()->text(), QString::fromLatin1(label));
    }
    QVERIFY(pageCall(QStringLiteral("tagClick"), QStringLiteral("[\"  reading \"]")));
    QCOMPARE(pane()->peekedId(), std::optional<QString>("tag:reading"));
    // Back to links: the peek closes.
    chooseLayout(QStringLiteral("Links"));
    QCOMPARE(pane()->peekedId(), std::nullopt);
  }

  // On a window small enough for the narrow card, the card spans the bottom of the view:
  // the hub a click focuses ends above it, in sight.
  void aNarrowPeekLeavesTheFocusedHubInSight() {
    MainWindow* window = _app.app->window();
    const QSize before = window->size();
    window->setMinimumSize(0, 0);
    window->resize(900, 550);
    chooseLayout(QStringLiteral("Tags"));
    QVERIFY(TestWait::until([&] { return _log.last("setData").contains("\"kind\":\"tags\""); }, 10000));
    QVERIFY(nodePoint(QStringLiteral("tag:work")));
    // The page centres in its canvas: the click comes once the canvas has the view's new
    // size, as it has long before a person clicks after a resize (a loaded renderer may lag).
    const QString viewSize = QStringLiteral("%1x%2").arg(pane()->webView()->width()).arg(pane()->webView()->height());
    QVERIFY2(TestWait::until(
                 [&] {
                   return evalGraph(QStringLiteral("(() => { const c = document.querySelector('canvas');"
                                                   " return c ? parseInt(c.style.width) + 'x' + parseInt(c.style.height)"
                                                   " : ''; })()"))
                              .toString() == viewSize;
                 },
                 10000),
             qPrintable(viewSize));
    QVERIFY(clickNode(QStringLiteral("tag:work")));
    QVERIFY(peekUnlocked());
    CoverPeekCard* card = pane()->peekCard();
    QVERIFY(card->narrow());
    QWidget* view = pane()->webView();
    const int cardTop = card->mapTo(window, QPoint(0, 0)).y() - view->mapTo(window, QPoint(0, 0)).y();
    QVERIFY2(cardTop < view->height() / 2, "the card should cover the view's centre");
    std::optional<QPoint> at;
    const bool inSight = TestWait::until(
        [&] {
          at = nodePoint(QStringLiteral("tag:work"));
          return at && at->y() > 0 && at->y() < cardTop - 8;
        },
        10000);
    saveScreenshot(window, QStringLiteral("graph_narrow_peek"));
    QVERIFY2(inSight, qPrintable(QStringLiteral("hub at y %1, card from y %2").arg(at ? at->y() : -1).arg(cardTop)));
    chooseLayout(QStringLiteral("Links"));
    window->resize(before);
    window->setMinimumSize(MainWindow::kMinWidth, MainWindow::kMinHeight);
  }

  void aPictureOfTheCover() {
    chooseLayout(QStringLiteral("Tags"));
    QVERIFY(TestWait::until([&] { return _log.last("setData").contains("\"kind\":\"tags\""); }, 10000));
    evalGraph("CorvelGraph.zoomToFit(); true");
    TestWait::run(3000);
    evalGraph("CorvelGraph.zoomToFit(); true");
    TestWait::run(800);
    const QString dir = qEnvironmentVariable("CORVEL_BIN_DIR") + QStringLiteral("/../artefacts/graph");
    QDir().mkpath(dir);
    QVERIFY(_app.app->window()->grab().save(dir + QStringLiteral("/graph-cover.png")));
  }

  // Above 4,000 nodes the page's worker lays the graph out: the nodes move while it
  // settles, stand still while the page is paused, and move on once it resumes.
  void aLargeGraphIsLaidOutByTheWorker() {
    ws().setGraphView(true);
    QVERIFY(waitReady());
    QVERIFY(nodePoint(_ids.first()));  // the pane's own graph came first
    evalGraph(QStringLiteral(
        "CorvelGraph.setData({kind: 'links', nodes: Array.from({length: 4500}, (_, i) => ({id: 'w' + i, title: 'w',"
        " group: 'g', snippet: '', val: 1, pinned: false, task: false, kind: 'note', depth: 0})),"
        " links: Array.from({length: 4499}, (_, i) => ({source: 'w' + i, target: 'w' + (i + 1)}))}); true"));
    const auto place = [&] { return evalGraph(QStringLiteral("JSON.stringify(CorvelGraph.screenPoint('w7'))")).toString(); };
    QVERIFY(TestWait::until([&] { return place() != QStringLiteral("null"); }, 10000));
    const auto moves = [&] {
      const QString before = place();
      return TestWait::until([&] { return place() != before; }, 5000);
    };
    QVERIFY(moves());
    evalGraph(QStringLiteral("CorvelGraph.pause(); true"));
    TestWait::run(300);
    QVERIFY(!moves());
    evalGraph(QStringLiteral("CorvelGraph.resume(); true"));
    QVERIFY(moves());
    // The pane's own graph again, for what follows.
    ws().bumpRevision();
    QVERIFY(TestWait::until([&] { return place() == QStringLiteral("null"); }, 10000));
  }

  // A view of more notes than the page can lay out draws the most connected of them, and
  // the title bar says how many of how many.
  void aLargeViewSaysHowManyOfItsNotesItDraws() {
    chooseLayout(QStringLiteral("Links"));
    QList<Note> many;
    const qsizetype bulk = NoteGraphLoader::kMaxNotes + 200 - _ids.size();
    for (qsizetype i = 0; i < bulk; ++i) {
      Note note;
      note.id = QStringLiteral("BULK%1").arg(i);
      note.title = QStringLiteral("Bulk %1").arg(i);
      note.body = QStringLiteral("# Bulk %1\nNo links.").arg(i);
      note.updatedAtIso = QStringLiteral("2001-01-01T00:00:00.000Z");
      many.append(note);
    }
    _app.app->store()->mergeRemoteNotesBatch(many);
    ws().setGraphView(true);
    ws().bumpRevision();
    QVERIFY(waitReady());
    auto* status = pane()->findChild<QLabel*>(QStringLiteral("coverStatus"));
    QVERIFY(status);
    const QString shown = QStringLiteral("Showing 5,000 of %1 notes · ")
                              .arg(QLocale(QLocale::English).toString(_app.app->store()->listNoteSummaries().size()));
    QVERIFY2(TestWait::until([&] { return status->text().startsWith(shown); }, 30000), qPrintable(status->text()));
    QVERIFY(status->isVisible());
    QCOMPARE(pane()->graph().nodes.size(), NoteGraphLoader::kMaxNotes);
    // The linked notes are the ones drawn.
    for (const QString& id : std::as_const(_ids))
      QVERIFY(std::any_of(pane()->graph().nodes.begin(), pane()->graph().nodes.end(),
                          [&](const NoteGraphNode& n) { return n.id == id; }));
    QVERIFY(nodePoint(_ids.first()));
  }

  void aPageErrorShowsTheCard() {
    auto* card = pane()->findChild<GraphMessageCard*>(QStringLiteral("graphMessageCard"));
    QVERIFY(card);
    QVERIFY(!card->isVisible());
    QVERIFY(pageCall(QStringLiteral("graphError"), QStringLiteral("[]")));
    QVERIFY(pane()->hasFailed());
    QVERIFY(card->isVisible());
    QCOMPARE(card->title(), QStringLiteral("Graph could not start"));
    QCOMPARE(card->message(), QStringLiteral("Graph failed to start"));
    QVERIFY(pageCall(QStringLiteral("graphError"), QStringLiteral("[\"\"]")));
    QCOMPARE(card->message(), QStringLiteral("This device could not open the graph view."));
  }
};

CORVEL_APP_TEST_MAIN(TestNotesGraph)
#include "tst_notes_graph.moc"
