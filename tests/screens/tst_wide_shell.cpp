/*
 * Runs the main window's shell at chosen widths and checks which panes show, where they stand and
 * how gestures, shortcuts and buttons move them. ShellEnv builds the whole chain from preferences
 * through client and sync engine to workspace and shell; tests then change the WorkspaceController
 * or press real widgets and read the result from the shell. Preferences must be set before the
 * shell is made, as its first layout depends on them. Animations are stepped by hand:
 * setCurrentTime() stops one midway, and settle() ends those running, so positions are compared
 * without waiting on the clock.
 */
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/api/corvel_client.h"
#include "app/api/sync_engine.h"
#include "app/api/sync_service.h"
#include "app/models/builtin_appearances.h"
#include "app/screens/covers/notes_graph_pane.h"
#include "app/screens/covers/notes_map_pane.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/list/note_list_pane.h"
#include "app/screens/shell/mac_title_bar.h"
#include "app/screens/shell/shell_drawer.h"
#include "app/screens/shell/wide_shell.h"
#include "app/screens/tags/tag_pane.h"
#include "app/services/app_prefs.h"
#include "app/util/theme_data.h"
#include "app/widgets/animated_column.h"
#include "app/widgets/edge_swipe_strip.h"
#include "app/widgets/theme_colors.h"
#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"
#include "support/recording_messenger.h"
#include "support/store_fixture.h"
#include "support/test_wait.h"

using Arrangement = WideShell::Arrangement;
// Lets the enum travel through QVariant, which QTest::addColumn and QFETCH use for the arrangement
// column.
Q_DECLARE_METATYPE(Arrangement)

namespace {
// A shell in its own window, on throwaway preferences and an unconfigured client.
struct ShellEnv {
  // The order of these members matters: they are built from top to bottom, and each takes pointers
  // to earlier ones, as prefs needs dir, client needs prefs and secrets, and engine needs client,
  // store and service. Destruction runs the other way round.
  StoreFixture fx;
  QTemporaryDir dir;
  KeyValueStore prefs{dir.filePath(QStringLiteral("corvel.conf"))};
  MemorySecretStore secrets;
  CorvelClient client{&prefs, &secrets};
  SyncService service{&client};
  SyncEngine engine{&client, fx.store, &service};
  RecordingMessenger messenger;
  std::unique_ptr<WorkspaceController> workspace;
  std::unique_ptr<WideShell> shell;

  // The workspace and the shell are made here and not as plain members because the preferences
  // have to be loaded and set first. Tags default to visible and the notes column starts visible.
  // A window that is not exposed only logs a warning, and the test goes on.
  explicit ShellEnv(int width, bool tags = true, bool preferList = false) {
    AppPrefs::load(prefs);
    AppPrefs::setShellTagsVisible(tags);
    AppPrefs::setShellNotesVisible(true);
    AppPrefs::setShellPreferList(preferList);
    workspace = std::make_unique<WorkspaceController>();
    shell = std::make_unique<WideShell>(&messenger, &client, fx.store, &engine, workspace.get(), [] {});
    resize(width);
    shell->show();
    if (!QTest::qWaitForWindowExposed(shell.get())) qWarning("the shell's window was not exposed");
  }
  // The shell goes first because it was given the workspace as a raw pointer. Both are gone before
  // the client, engine and store are destroyed.
  ~ShellEnv() {
    shell.reset();
    workspace.reset();
  }
  // Processing events lets posted layout and resize work run, so callers can read geometry right
  // after the call. The height stays at 700.
  void resize(int width) {
    shell->resize(width, 700);
    QCoreApplication::processEvents();
  }
  WorkspaceController& ws() { return *workspace; }
  // Runs every running animation of the shell to its end.
  void settle() {
    // Reaching its duration makes an animation finish and run its end handlers at once. The list
    // is taken one time, so an animation that such a handler starts is not part of this pass.
    for (auto* a : shell->findChildren<QPropertyAnimation*>())
      if (a->state() == QAbstractAnimation::Running) a->setCurrentTime(a->duration());
  }
  // Gives the rectangle in body coordinates, whatever containers lie between. It is not clipped,
  // so a pane slid out to the left has a negative x.
  QRect inBody(QWidget* w) const {
    return QRect(w->mapTo(shell->body(), QPoint(0, 0)), w->size());
  }
  // isVisibleTo() asks whether the widget is hidden anywhere up to the shell. It ignores overlap,
  // so a pane lying under a cover still counts as shown.
  bool shows(QWidget* w) const { return w->isVisibleTo(shell.get()); }
};

// A horizontal drag with synthesised mouse events, `stepMs` between moves of `stepPx`.
void drag(QWidget* target, QPoint from, int steps, int stepPx, int stepMs) {
  // Step and delay together set the speed: 20 px per 100 ms is 200 px/s, 20 px per 10 ms is 2000
  // px/s. A negative stepPx drags to the left. The release comes one more delay after the last
  // move, at the same point.
  QTest::mousePress(target, Qt::LeftButton, {}, from, 1);
  QPoint at = from;
  for (int i = 0; i < steps; ++i) {
    at.rx() += stepPx;
    QTest::mouseMove(target, at, stepMs);
  }
  QTest::mouseRelease(target, Qt::LeftButton, {}, at, stepMs);
}
}  // namespace

class TestWideShell : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void hysteresisBetweenTheLayouts() {
    // With no earlier layout to go by, 900 is the plain limit.
    QVERIFY(!WideShell::multiColumnFor(std::nullopt, 899));
    QVERIFY(WideShell::multiColumnFor(std::nullopt, 900));
    ShellEnv env(880);
    QVERIFY(!env.shell->multiColumn());
    // Once multi-column, the shell stays so down to 860, and once single-column it needs 900 to
    // change back. So 899 appears with both answers: true on the way down from 900, false after
    // 859. The gap keeps a window resized around the limit from flipping to and fro.
    for (auto [width, multi] : {std::pair{899, false}, {900, true}, {860, true}, {899, true}, {859, false},
                                {899, false}, {1200, true}}) {
      env.resize(width);
      // Confirms that the body really took this width; a pane's minimum size could otherwise hold
      // it wider and make the next check meaningless.
      QCOMPARE(env.shell->body()->width(), width);
      QVERIFY2(env.shell->multiColumn() == multi, qPrintable(QString::number(width)));
    }
  }

  void arrangementOfEachMode_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<QString>("mode");
    // Visible panes with their x and width in the body ("tags@0+260"), in the order
    // tags, list, editor, map, graph; a pane under a cover counts as visible.
    QTest::addColumn<QStringList>("places");
    // Tags take 260, the list 340, and each is followed by a divider of 1: 260 + 1 = 261 for the
    // list, 261 + 340 + 1 = 602 for the editor, which gets the remaining 598.
    QTest::newRow("triple") << 1200 << "" << Arrangement::row << "triple"
                            << QStringList{"tags@0+260", "list@261+340", "editor@602+598"};
    QTest::newRow("split, multi-column") << 1200 << "hideTags" << Arrangement::row << "split"
                                         << QStringList{"list@0+340", "editor@341+859"};
    QTest::newRow("noteFocus with tags") << 1200 << "hideNotes" << Arrangement::noteFocus << "noteFocus"
                                         << QStringList{"tags@0+260", "editor@261+939"};
    // A cover takes exactly the editor's rectangle, 261+939, and the editor stays shown beneath
    // it. The list has no place in this arrangement.
    QTest::newRow("map, multi-column") << 1200 << "map" << Arrangement::cover << "map"
                                       << QStringList{"tags@0+260", "editor@261+939", "map@261+939"};
    QTest::newRow("graph, multi-column") << 1200 << "graph" << Arrangement::cover << "graph"
                                         << QStringList{"tags@0+260", "editor@261+939", "graph@261+939"};
    // Mode and arrangement can differ, which is why both are columns: after opening a note from
    // the map the mode is noteFocus, while the arrangement is still a cover with the map in place.
    QTest::newRow("note opened from the map") << 1200 << "map open" << Arrangement::cover << "noteFocus"
                                              << QStringList{"tags@0+260", "editor@261+939", "map@261+939"};
    QTest::newRow("graph without tags") << 1200 << "hideTags graph" << Arrangement::cover << "graph"
                                        << QStringList{"editor@0+1200", "graph@0+1200"};
    // In the sliding stack the list lies over the editor at full width. Opening a note slides it
    // out, which leaves the editor alone in the next row.
    QTest::newRow("focus, single column") << 800 << "" << Arrangement::slidingStack << "focus"
                                          << QStringList{"list@0+800", "editor@0+800"};
    QTest::newRow("focus, editor page") << 800 << "open" << Arrangement::slidingStack << "focus"
                                        << QStringList{"editor@0+800"};
    // The preference for the list gives two columns even at 800, where the layout counts as
    // single-column: 340 + 1 + 459 = 800.
    QTest::newRow("split, single column") << 800 << "preferList" << Arrangement::row << "split"
                                          << QStringList{"list@0+340", "editor@341+459"};
    QTest::newRow("map, single column") << 800 << "map" << Arrangement::slidingStack << "map"
                                        << QStringList{"editor@0+800", "map@0+800"};
    QTest::newRow("graph, single column, editor page")
        << 800 << "graph open" << Arrangement::graphOverlay << "focus" << QStringList{"editor@0+800", "graph@0+800"};
  }
  void arrangementOfEachMode() {
    QFETCH(int, width);
    QFETCH(QString, steps);
    QFETCH(Arrangement, arrangement);
    QFETCH(QString, mode);
    QFETCH(QStringList, places);
    // This word is a start-up preference and not an action, so it is read before the shell exists.
    // The loop below has no branch for it and passes over it.
    const bool preferList = steps.contains(QLatin1String("preferList"));
    ShellEnv env(width, true, preferList);
    for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      if (step == "hideTags") env.ws().setTagsColumnVisible(false);
      else if (step == "hideNotes") env.ws().setNotesColumnVisible(false);
      else if (step == "map") env.ws().setMapView(true);
      else if (step == "graph") env.ws().setGraphView(true);
      else if (step == "open") env.ws().selectNote(QStringLiteral("01HZX"));
    }
    env.settle();
    // Indexed by the enum's integer value, so the names must stay in the order in which ShellMode
    // declares its modes.
    static const QStringList modes = {"triple", "split", "noteFocus", "focus", "map", "graph"};
    QCOMPARE(modes[int(env.shell->mode())], mode);
    QCOMPARE(env.shell->arrangement(), arrangement);
    const QList<std::pair<QString, QWidget*>> panes = {{"tags", env.shell->tagPane()},
                                                       {"list", env.shell->listPane()},
                                                       {"editor", env.shell->editorPane()},
                                                       {"map", env.shell->mapPane()},
                                                       {"graph", env.shell->graphPane()}};
    QStringList seen;
    for (const auto& [name, pane] : panes) {
      if (!env.shows(pane)) continue;
      // Clipping to the body makes a pane that has slid wholly outside come out empty, and the
      // next line leaves it out. For a pane partly outside, the visible part would be reported.
      const QRect r = env.inBody(pane).intersected(env.shell->body()->rect());
      if (r.isEmpty()) continue;
      seen << QStringLiteral("%1@%2+%3").arg(name).arg(r.x()).arg(r.width());
      // The tag column is drawn over every pane that reaches under it.
      if (name == QLatin1String("tags")) {
        QWidget* body = env.shell->body();
        // Climbs to the ancestor that is a direct child of the body. Stacking order is defined
        // among siblings only, and a pane may sit deeper, inside its column or the drawer.
        auto inBody = [body](QWidget* w) {
          while (w && w->parentWidget() != body) w = w->parentWidget();
          return w;
        };
        const QObjectList stack = body->children();  // bottom to top
        for (const auto& [other, otherPane] : panes)
          if (other != name && env.shows(otherPane) && env.inBody(otherPane).intersects(r))
            QVERIFY2(stack.indexOf(inBody(otherPane)) < stack.indexOf(inBody(pane)), qPrintable(other));
      }
    }
    QCOMPARE(seen, places);
  }

  // Crosses the limit in both directions, with a note opened while narrow. The pointer proves that
  // the pane was not made again, and the typed text that its state came through.
  void panesAreMadeOnceAndKeepTheirPlaceInTheTree() {
    ShellEnv env(1200);
    QLineEdit* search = env.shell->listPane()->searchField();
    search->setText(QStringLiteral("kept"));
    NoteListPane* list = env.shell->listPane();
    env.resize(800);
    env.ws().selectNote(QStringLiteral("01HZX"));
    env.resize(1200);
    QCOMPARE(env.shell->listPane(), list);
    QCOMPARE(list->searchField()->text(), QStringLiteral("kept"));
    QVERIFY(env.shows(list));
  }

  void hidingTheTagColumnAnimates() {
    ShellEnv env(1200);
    QCOMPARE(env.shell->tagColumn()->currentWidth(), 260);
    env.shell->titleBar()->tagToggle()->click();
    QVERIFY(!env.ws().tagsColumnVisible());
    // The choice is stored on the click itself and does not wait for the column to finish closing.
    QCOMPARE(AppPrefs::shellTagsVisible().value(), false);
    QPropertyAnimation* columnAnim = env.shell->tagColumn()->animation();
    QPropertyAnimation* dividerAnim = env.shell->tagDivider()->animation();
    // Column and divider are separate animations that must share duration and curve, or the
    // divider would part from the edge it belongs to.
    for (auto [anim, from] : {std::pair{columnAnim, 260.0}, {dividerAnim, 1.0}}) {
      QCOMPARE(anim->state(), QAbstractAnimation::Running);
      QCOMPARE(anim->duration(), 240);
      QCOMPARE(anim->easingCurve().type(), QEasingCurve::OutCubic);
      QCOMPARE(anim->startValue().toDouble(), from);
      QCOMPARE(anim->endValue().toDouble(), 0.0);
    }
    // Half the time is not half the way: OutCubic has covered 1 - 0.5³ = 87.5 % by then, which
    // leaves about 32 of the 260 pixels.
    columnAnim->setCurrentTime(120);
    const int halfway = env.shell->tagColumn()->currentWidth();
    QVERIFY(halfway > 0 && halfway < 260);
    // The pane keeps its full width inside the closing column; the list keeps 340.
    QCOMPARE(env.shell->tagPane()->width(), 260);
    QCOMPARE(env.shell->listColumn()->width(), 340);
    // Only the column's animation was moved by hand, so the divider's present width is read rather
    // than assumed. The list must start where the two end.
    QCOMPARE(env.inBody(env.shell->listColumn()).x(), halfway + env.shell->tagDivider()->currentWidth());
    env.settle();
    QCOMPARE(env.shell->tagColumn()->currentWidth(), 0);
    QCOMPARE(env.shell->tagDivider()->currentWidth(), 0);
    QCOMPARE(env.inBody(env.shell->listColumn()).x(), 0);
    // A hidden tag column does not make the tags unreachable: the pane now belongs to the drawer.
    QVERIFY(env.shell->tagsInDrawer());
  }

  void columnShortcutsInAMultiColumnLayout() {
    ShellEnv env(1200);
    QLineEdit* focus = env.shell->listPane()->searchField();
    focus->setFocus();
    QTRY_VERIFY(focus->hasFocus());
    QTest::keyClick(focus, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(!env.ws().tagsColumnVisible());
    // A second store reads the file itself. The fallback is true, so a key that was never written
    // fails the check instead of passing as "hidden".
    QCOMPARE(KeyValueStore(env.prefs.filePath()).getBool(QStringLiteral("shellTagsVisible")).value_or(true), false);
    QTest::keyClick(focus, Qt::Key_Backslash, Qt::ControlModifier);
    QVERIFY(!env.ws().notesColumnVisible());
    QCOMPARE(env.shell->mode(), ShellMode::noteFocus);
    // The list that held the focus is hidden now, so the next key press needs another visible
    // widget to go to. Sending it to the editor also shows that the shortcut is not tied to the
    // list.
    QLineEdit* inList = env.shell->listPane()->searchField();
    QVERIFY(!env.shows(inList));
    QWidget* inEditor = env.shell->editorPane();
    inEditor->setFocusPolicy(Qt::StrongFocus);
    inEditor->setFocus();
    QTRY_VERIFY(inEditor->hasFocus());
    QTest::keyClick(inEditor, Qt::Key_Backslash, Qt::ControlModifier);
    QVERIFY(env.ws().notesColumnVisible());
    QCOMPARE(AppPrefs::shellNotesVisible().value(), true);

    // A single-column layout binds neither.
    env.resize(800);
    QLineEdit* search = env.shell->listPane()->searchField();
    search->setFocus();
    QTRY_VERIFY(search->hasFocus());
    QTest::keyClick(search, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    // The tag column was left hidden above, so a shortcut still bound here would have brought it
    // back. That it stays hidden shows that the key did nothing.
    QVERIFY(!env.ws().tagsColumnVisible());
  }

  // One click does two things: it drops the map and hides the notes column. The mode therefore
  // ends as noteFocus and not as map.
  void notesToggleDropsTheCoverFirst() {
    ShellEnv env(1200);
    env.ws().setMapView(true);
    env.shell->titleBar()->notesToggle()->click();
    QVERIFY(!env.ws().mapView());
    QVERIFY(!env.ws().notesColumnVisible());
    QCOMPARE(env.shell->mode(), ShellMode::noteFocus);
  }

  void openingANoteSlidesTheListAwayAndASwipeBringsItBack() {
    ShellEnv env(800);
    // On the list page there is nothing to swipe back to, so the strip is hidden and takes no
    // presses from the list.
    QVERIFY(!env.shell->edgeStrip()->isVisible());
    env.ws().selectNote(QStringLiteral("01HZX"));
    QPropertyAnimation* slide = env.shell->slideAnimation();
    QCOMPARE(slide->state(), QAbstractAnimation::Running);
    QCOMPARE(slide->duration(), 280);
    QCOMPARE(slide->easingCurve().type(), QEasingCurve::OutCubic);
    slide->setCurrentTime(140);
    const int x = env.inBody(env.shell->listPane()).x();
    // Halfway in time the list must be partly out: it has left 0 but has not yet gone the full
    // 800.
    QVERIFY(x < 0 && x > -800);
    env.settle();
    QVERIFY(!env.shows(env.shell->listPane()));
    EdgeSwipeStrip* strip = env.shell->edgeStrip();
    QVERIFY(strip->isVisible());
    QCOMPARE(strip->width(), 28);

    // Slow and leftward drags do nothing.
    drag(strip, QPoint(4, 300), 5, 20, 100);  // 200 px/s
    QCOMPARE(env.ws().page(), ShellPage::editor);
    // Fast enough at 2000 px/s but in the wrong direction. It starts at 20 to have some room to
    // the left.
    drag(strip, QPoint(20, 300), 5, -20, 10);
    QCOMPARE(env.ws().page(), ShellPage::editor);
    drag(strip, QPoint(4, 300), 5, 20, 10);  // 2000 px/s
    QCOMPARE(env.ws().page(), ShellPage::notes);
    env.settle();
    QCOMPARE(env.inBody(env.shell->listPane()).x(), 0);
    QVERIFY(!strip->isVisible());
  }

  void theBackActionOfThePhoneStackGoesToTheList() {
    ShellEnv env(800);
    // True means the shell has no step of its own to go back and the caller may leave. With a note
    // open it returns false and uses the request up by turning to the list.
    QVERIFY(env.shell->requestLeave());
    env.ws().selectNote(QStringLiteral("01HZX"));
    QVERIFY(!env.shell->requestLeave());
    QCOMPARE(env.ws().page(), ShellPage::notes);
  }

  void theDrawerHoldsTheTagsOfANarrowWindow() {
    // The tag column is switched on in the preferences, but a window of 800 has no room for it, so
    // the list shows its Tags button and the pane lives in the drawer.
    ShellEnv env(800, true, true);
    QCOMPARE(env.shell->mode(), ShellMode::split);
    ShellDrawer* drawer = env.shell->drawer();
    auto* tags = env.shell->listPane()->findChild<QToolButton*>(QStringLiteral("tagsButton"));
    QVERIFY(env.shows(tags));
    tags->click();
    QVERIFY(drawer->isOpen());
    env.settle();
    QVERIFY(drawer->isAncestorOf(env.shell->tagPane()));
    QVERIFY(env.shows(env.shell->tagPane()));
    // The panel is 300 wide and as high as the body. The drawer widget itself reaches further,
    // which is how the click at x = 600 lands on the scrim.
    QCOMPARE(drawer->panel()->geometry(), QRect(0, 0, 300, env.shell->body()->height()));
    // A click on the scrim closes it.
    QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(600, 300));
    env.settle();
    // isOpen() gives the state the drawer is heading for, while the widget stays visible until the
    // closing animation ends. The visibility check therefore needs the settle() before it.
    QVERIFY(!drawer->isOpen());
    QVERIFY(!drawer->isVisible());

    // A drag from the edge follows the pointer, and a fling opens it.
    EdgeSwipeStrip* edge = drawer->edge();
    QVERIFY(edge->isVisible());
    QTest::mousePress(edge, Qt::LeftButton, {}, QPoint(2, 300), 1);
    QTest::mouseMove(edge, QPoint(92, 300), 200);
    QVERIFY(drawer->isVisible());
    // The position is the share of the panel pulled in: from x = 2 to 92 is 90 px, and 90 / 300 =
    // 0.3.
    QCOMPARE(drawer->position(), 0.3);
    // 60 px in 10 ms is the fling. It stops at 150 of 300 px, and the drawer counts as open on
    // release, before the animation has brought it to 1.0.
    QTest::mouseMove(edge, QPoint(152, 300), 10);
    QTest::mouseRelease(edge, Qt::LeftButton, {}, QPoint(152, 300), 10);
    QVERIFY(drawer->isOpen());
    env.settle();
    QCOMPARE(drawer->position(), 1.0);
    drawer->close();
    env.settle();
    // A slow, short drag falls back closed.
    drag(edge, QPoint(2, 300), 4, 20, 100);
    env.settle();
    QVERIFY(!drawer->isOpen());

    // Opening a note in the single-column layout closes the drawer.
    tags->click();
    env.ws().selectNote(QStringLiteral("01HZX"));
    QVERIFY(!drawer->isOpen());
  }

  void theGraphKeepsTheDrawerFromTheEdgeButItsButtonOpensIt() {
    ShellEnv env(800);
    env.ws().setGraphView(true);
    // The graph reaches the left edge of the window, where a drag for the drawer would compete
    // with its own dragging. The button goes through another path and still works.
    QVERIFY(!env.shell->drawer()->isEdgeDragEnabled());
    auto* tags = env.shell->graphPane()->findChild<QToolButton*>(QStringLiteral("coverTags"));
    QVERIFY(env.shows(tags));
    tags->click();
    QVERIFY(env.shell->drawer()->isOpen());
  }

  void pinningMovesTheTagsIntoTheirColumn() {
    // A wide window with the tag column switched off: there is room for it, yet the tags start in
    // the drawer.
    ShellEnv env(1200, false);
    QVERIFY(env.shell->tagsInDrawer());
    env.shell->openTags();
    QVERIFY(env.shell->drawer()->isOpen());
    auto* pin = env.shell->tagPane()->findChild<QToolButton*>(QStringLiteral("pinTags"));
    QVERIFY(env.shows(pin));
    pin->click();
    // Checked without settle(): pinning hides the drawer at once instead of sliding it shut, since
    // the pane is leaving it. The column's opening is animated, so its width is read after the
    // settle() below.
    QVERIFY(!env.shell->drawer()->isVisible());
    QVERIFY(env.ws().tagsColumnVisible());
    env.settle();
    QVERIFY(env.shell->tagColumn()->isAncestorOf(env.shell->tagPane()));
    QCOMPARE(env.shell->tagColumn()->currentWidth(), 260);
    // In the column, the pane offers "Hide tags" instead.
    QVERIFY(!env.shows(pin));
    QVERIFY(env.shows(env.shell->tagPane()->findChild<QToolButton*>(QStringLiteral("hideTags"))));
  }

  // A right-click or the Menu key on the list's Tags button (the context-menu request
  // either gives it) pins the column, as a long press does.
  void aContextMenuRequestOnTheTagsButtonPinsTheColumn_data() {
    // The reason is passed as an int, a type QVariant knows already, and is cast back when the
    // event is built.
    QTest::addColumn<int>("reason");
    QTest::newRow("right-click") << int(QContextMenuEvent::Mouse);
    QTest::newRow("Menu key") << int(QContextMenuEvent::Keyboard);
  }
  void aContextMenuRequestOnTheTagsButtonPinsTheColumn() {
    QFETCH(int, reason);
    ShellEnv env(1200, false);
    QVERIFY(env.shell->tagsInDrawer());
    auto* tags = env.shell->listPane()->findChild<QToolButton*>(QStringLiteral("tagsButton"));
    QVERIFY(env.shows(tags));
    QCOMPARE(tags->toolTip(), QStringLiteral("Tags drawer · right-click to pin column"));
    const QPoint at = tags->rect().center();
    // The event wants the position twice, in the button's own coordinates and on the screen.
    // Sending it directly gives the button the same request for both rows, with no need for a real
    // right-click or Menu key.
    QContextMenuEvent request(QContextMenuEvent::Reason(reason), at, tags->mapToGlobal(at));
    QApplication::sendEvent(tags, &request);
    QTRY_VERIFY(env.ws().tagsColumnVisible());
    QVERIFY(!env.shell->drawer()->isOpen());
  }

  void aSelectionChangeKeepsTheLayout() {
    ShellEnv env(1200);
    // The window has already been laid out, so the count is compared with this starting value and
    // not with zero.
    const int passes = env.shell->layoutPasses();
    env.ws().selectNote(QStringLiteral("01A"));
    env.ws().selectTag(QStringLiteral("work"));
    env.ws().bumpRevision();
    QCOMPARE(env.shell->layoutPasses(), passes);
    // This preference does affect the arrangement, so it must cost exactly one pass: none would
    // miss the change, two would lay out twice for one cause.
    AppPrefs::setShellPreferList(true);
    QCOMPARE(env.shell->layoutPasses(), passes + 1);
  }

  void screenshotsOfBothLayouts() {
    // Falls back to the working directory when the variable is unset. The images go into an
    // artefacts folder beside that directory, not inside it.
    const QString dir = qEnvironmentVariable("CORVEL_BIN_DIR", QDir::currentPath()) + QStringLiteral("/../artefacts/shell");
    QDir().mkpath(dir);
    for (auto [name, width] : {std::pair{"wide", 1240}, {"narrow", 800}}) {
      ShellEnv env(width);
      const ThemeData theme = builtinById(QStringLiteral("charcoal"))->toThemeData();
      // Theme and palette are set for the whole process and are not put back. Qt Test runs slots
      // in the order of declaration and this is the last one, so no later test here inherits them.
      ThemeColors::setCurrent(ThemeColors::fromTheme(theme));
      // Widgets under a style sheet take the application's palette, not their parent's.
      QApplication::setPalette(theme.palette);
      env.shell->setFont(theme.font());
      env.shell->setStyleSheet(theme.styleSheet);
      env.shell->setAutoFillBackground(true);
      env.settle();
      QVERIFY(env.shell->grab().save(dir + QStringLiteral("/main-window-%1.png").arg(QLatin1String(name))));
    }
  }
};

QTEST_MAIN(TestWideShell)
#include "tst_wide_shell.moc"
