// test-options: WEBENGINE XSERVER TIMEOUT 300 LIBS corvel_runner corvel_app_harness Qt6::WebEngineWidgets
// The window walked with the keyboard alone, through the X server: Tab goes round every
// pane in reading order and Shift+Tab walks it back, each stop ringed; the note's text,
// which keeps Tab for itself in a list, is left with Ctrl+Tab; and a small task (write a
// note, tag it, find it, open it from the list) needs no mouse.
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest>

#include "app/models/builtin_appearances.h"
#include "app/screens/covers/notes_graph_pane.h"
#include "app/screens/covers/notes_map_pane.h"
#include "app/screens/list/note_list_pane.h"
#include "app/screens/onboarding/welcome_screen.h"
#include "app/screens/settings/settings_screen.h"
#include "app/screens/shell/corvel_app.h"
#include "app/screens/shell/home.h"
#include "app/screens/shell/mac_title_bar.h"
#include "app/widgets/root_navigator.h"
#include "app/screens/shell/wide_shell.h"
#include "app/screens/tags/tag_pane.h"
#include "app/state/app_appearance.h"
#include "app/widgets/focus_ring.h"
#include "app/widgets/note_list_view.h"
#include "app/widgets/tag_tree.h"
#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"
#include "x_app_env.h"

namespace {
QString describe(const QWidget* w) {
  QStringList chain;
  for (const QWidget* p = w; p && chain.size() < 3; p = p->parentWidget())
    chain << QStringLiteral("%1#%2").arg(QString::fromLatin1(p->metaObject()->className()), p->objectName());
  return chain.join(QStringLiteral(" < "));
}

// The pane a control belongs to, as the walk names it.
QString paneOf(const XApp& x, const QWidget* w) {
  WideShell* shell = x.app.shell();
  if (!w) return QStringLiteral("nothing");
  if (shell->tagPane()->isAncestorOf(w)) return QStringLiteral("tags");
  if (shell->listPane()->isAncestorOf(w)) return QStringLiteral("list");
  if (shell->editorPane()->isAncestorOf(w)) return QStringLiteral("editor");
  if (shell->graphPane() && shell->graphPane()->isAncestorOf(w)) return QStringLiteral("graph");
  if (shell->mapPane() && shell->mapPane()->isAncestorOf(w)) return QStringLiteral("map");
  return QStringLiteral("elsewhere: ") + describe(w);
}

bool shownWhole(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget())
    if (!p->isVisible() || p->width() <= 0 || p->height() <= 0) return false;
  return w->isEnabled();
}

// The ring of the window goes round the focused control (or its current row).
bool ringedAt(const XApp& x, const QWidget* focus) {
  FocusRing* ring = FocusRing::of(x.app.window());
  if (!ring || !ring->isVisible() || ring->target() != focus) return false;
  const QRect control(focus->mapTo(x.app.window(), QPoint(0, 0)), focus->size());
  return control.intersects(ring->ringRect());
}
}  // namespace

class TestKeyboardWalk : public QObject {
  Q_OBJECT

  // Tab (or Shift+Tab) pressed until the focus comes back to where it started, and the
  // control holding it after each press; empty when it never came back.
  static QList<QWidget*> walkRound(XApp& x, const QString& key, QStringList& faults) {
    QList<QWidget*> stops;
    QWidget* first = nullptr;
    for (int press = 0; press < 80; ++press) {
      x.x.key(key, 150);
      // The ring follows a turn later; it must show at every stop.
      if (!TestWait::until([&] { return ringedAt(x, QApplication::focusWidget()); }, 3000))
        faults << QStringLiteral("no ring round %1").arg(describe(QApplication::focusWidget()));
      QWidget* focus = QApplication::focusWidget();
      if (!focus || !shownWhole(focus) || !x.app.app()->isAncestorOf(focus) ||
          x.app.shell()->titleBar()->isAncestorOf(focus))
        faults << QStringLiteral("%1 landed on %2").arg(key, describe(focus));
      if (focus == first && press > 0 && stops.size() > 1 && stops.last() != first) return stops;
      if (!first) first = focus;
      stops << focus;
    }
    faults << QStringLiteral("%1 never came round").arg(key);
    return {};
  }

  // The names of the stops Tab reaches inside `page`, once round; a scrolling container
  // among them is named as such.
  static QStringList stopsInside(XInput& x, QWidget* page) {
    QStringList names;
    QWidget* first = nullptr;
    for (int press = 0; press < 60; ++press) {
      x.key(QStringLiteral("Tab"), 120);
      QWidget* focus = QApplication::focusWidget();
      if (!focus || !page->isAncestorOf(focus)) continue;
      if (focus == first) break;
      if (!first) first = focus;
      names << (qobject_cast<QScrollArea*>(focus) ? QStringLiteral("container ") : QString()) + focus->objectName();
    }
    return names;
  }

  // The stops as panes, a run of stops in one pane named once, starting at the tag pane.
  static QStringList panes(const XApp& x, const QList<QWidget*>& stops) {
    QStringList out;
    for (QWidget* w : stops) {
      const QString pane = paneOf(x, w);
      if (out.isEmpty() || out.last() != pane) out << pane;
    }
    if (out.size() > 1 && out.first() == out.last()) out.removeLast();
    const qsizetype tags = out.indexOf(QStringLiteral("tags"));
    if (tags > 0) out = out.mid(tags) + out.mid(0, tags);
    return out;
  }

 private slots:
  void cleanup() { LocalStore::deleteDatabaseFile(QStringLiteral("corvel.db")); }

  // Over a cover, Tab goes round the tags and the cover's own controls (its bar, its page,
  // the buttons over the map), never into the editor kept alive beneath it.
  void tabGoesRoundACover_data() {
    QTest::addColumn<bool>("graph");
    QTest::newRow("graph") << true;
    QTest::newRow("map") << false;
  }
  void tabGoesRoundACover() {
    QFETCH(bool, graph);
    XApp x;
    QVERIFY2(x.start(QStringLiteral("# Plan")), "the app did not come up in the X server");
    WideShell* shell = x.app.shell();
    if (graph)
      x.app.workspace().setGraphView(true);
    else
      x.app.workspace().setMapView(true);
    QWidget* cover =
        graph ? static_cast<QWidget*>(shell->graphPane()) : static_cast<QWidget*>(shell->mapPane());
    QTRY_VERIFY_WITH_TIMEOUT(cover && cover->isVisible(), 30000);
    // The cover's page has loaded and the editor is set aside beneath it.
    if (graph) QTRY_VERIFY_WITH_TIMEOUT(shell->graphPane()->isReady(), 30000);
    else QTRY_VERIFY_WITH_TIMEOUT(shell->mapPane()->mapView()->isReady(), 30000);
    QTRY_VERIFY(shell->editorPane()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QStringList faults;
    const QList<QWidget*> stops = walkRound(x, QStringLiteral("Tab"), faults);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QStringList seen;
    for (QWidget* w : stops) seen << paneOf(x, w) + QStringLiteral(": ") + describe(w);
    QVERIFY2(panes(x, stops) == QStringList({"tags", graph ? "graph" : "map"}), qPrintable(seen.join(QLatin1Char('\n'))));
    const QStringList controls =
        graph ? QStringList{"coverSearchField", "graphNoteLabels", "coverFitAll", "graphWebView"}
              : QStringList{"coverSearchField", "mapFieldToggle", "coverFitAll",
                            "mapWebView",       "mapZoomIn",      "mapStyleButton"};
    QStringList reached;
    for (QWidget* w : stops)
      for (QWidget* p = w; p && p != cover; p = p->parentWidget())
        if (controls.contains(p->objectName()) && !reached.contains(p->objectName()))
          reached << p->objectName();
    QCOMPARE(reached, controls);
  }

  void tabGoesRoundThePanesInReadingOrder() {
    XApp x;
    QVERIFY2(x.start(QStringLiteral("# Plan\n\nThe body stays.")), "the app did not come up in the X server");
    WideShell* shell = x.app.shell();
    QStringList faults;
    const QList<QWidget*> forward = walkRound(x, QStringLiteral("Tab"), faults);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QCOMPARE(panes(x, forward), QStringList({"tags", "list", "editor"}));

    // Inside the panes: the tag tree before the footer's buttons, the list's header
    // before its rows and the new-note button, the note's page before the controls over it.
    auto at = [&](const QWidget* w) { return forward.indexOf(const_cast<QWidget*>(w)); };
    auto* footerSettings = shell->tagPane()->findChild<QToolButton*>(QStringLiteral("footerSettings"));
    auto* footerPorting = shell->tagPane()->findChild<QToolButton*>(QStringLiteral("footerImportExport"));
    TagTree* tree = shell->tagPane()->findChild<TagTree*>();
    QWidget* search = shell->listPane()->searchField();
    QWidget* rows = shell->listPane()->listView();
    QWidget* newNote = shell->listPane()->findChild<QWidget*>(QStringLiteral("newNoteFab"));
    QWidget* page = x.view()->focusProxy();
    for (const QWidget* w : {static_cast<QWidget*>(tree), static_cast<QWidget*>(footerSettings),
                             static_cast<QWidget*>(footerPorting), search, rows, newNote, page})
      QVERIFY2(w && at(w) >= 0, qPrintable(describe(w)));
    QVERIFY(at(tree) < at(footerSettings) && at(footerSettings) < at(footerPorting));
    QVERIFY(at(search) < at(rows) && at(rows) < at(newNote));
    const auto editorStops = std::count_if(forward.cbegin(), forward.cend(), [&](QWidget* w) {
      return paneOf(x, w) == QLatin1String("editor");
    });
    // The page is the editor's first stop; its own controls (the tag field in it, the
    // buttons over it) come after.
    const qsizetype n = forward.size();
    QCOMPARE(paneOf(x, forward[(at(page) - 1 + n) % n]), QStringLiteral("list"));
    QVERIFY(editorStops > 2);

    // Shift+Tab walks the same stops back.
    QList<QWidget*> backward = walkRound(x, QStringLiteral("shift+Tab"), faults);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    std::reverse(backward.begin(), backward.end());
    QCOMPARE(panes(x, backward), QStringList({"tags", "list", "editor"}));
    QCOMPARE(QSet<QWidget*>(backward.cbegin(), backward.cend()),
             QSet<QWidget*>(forward.cbegin(), forward.cend()));
  }

  void ctrlTabLeavesTheNoteWhereTabIndents() {
    XApp x;
    QVERIFY2(x.start(QStringLiteral("# Plan\n\n- first\n- second")),
             "the app did not come up in the X server");
    QVERIFY(x.caretInEditor());
    // The caret at the end of the second item: Tab nests it and the keyboard stays.
    x.x.key(QStringLiteral("ctrl+End"));
    x.x.key(QStringLiteral("Tab"), 300);
    QTRY_VERIFY2(x.markdown().contains(QStringLiteral("\n  - second")), qPrintable(x.markdown()));
    QVERIFY(x.view()->focusProxy()->hasFocus());
    // Ctrl+Tab leaves the page for the next control, Ctrl+Shift+Tab comes back to it.
    x.x.key(QStringLiteral("ctrl+Tab"), 300);
    QTRY_VERIFY(QApplication::focusWidget() && !x.view()->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(paneOf(x, QApplication::focusWidget()), QStringLiteral("editor"));
    QTRY_VERIFY(ringedAt(x, QApplication::focusWidget()));
    x.x.key(QStringLiteral("ctrl+shift+Tab"), 300);
    QTRY_VERIFY(x.view()->focusProxy()->hasFocus());
    QVERIFY2(x.markdown().contains(QStringLiteral("\n  - second")), qPrintable(x.markdown()));
  }

  void aSmallTaskWithTheKeyboardAlone() {
    XApp x;
    QVERIFY2(x.start(QStringLiteral("# Errand\n\nPick up the parcel.")),
             "the app did not come up in the X server");
    const QString errand = x.noteId;
    // Tab until the focus is on `target`; false when it never gets there.
    auto tabTo = [&](QWidget* target) {
      for (int press = 0; press < 40 && QApplication::focusWidget() != target; ++press)
        x.x.key(QStringLiteral("Tab"), 150);
      return QApplication::focusWidget() == target;
    };
    // A new note, written and tagged in its page.
    x.x.key(QStringLiteral("ctrl+n"), 300);
    QTRY_VERIFY_WITH_TIMEOUT(x.app.workspace().composingNew() && x.app.workspace().editorFocused(), 10000);
    x.x.type(QStringLiteral("Keyboard note\nWritten without a mouse"));
    x.x.key(QStringLiteral("Tab"), 300);
    QTRY_VERIFY(
        x.app.eval(QStringLiteral("document.activeElement && document.activeElement.id")).toString() ==
        QLatin1String("tag-input"));
    x.x.type(QStringLiteral("walk\n"));
    QTRY_VERIFY_WITH_TIMEOUT(x.app.noteContaining(QStringLiteral("Written without a mouse")) &&
                                 x.app.noteContaining(QStringLiteral("Written without a mouse"))->tags ==
                                     QStringList{QStringLiteral("walk")},
                             15000);
    const QString written = x.app.noteContaining(QStringLiteral("Written without a mouse"))->id;

    // Found by a search and opened from the list, each note in turn.
    NoteListView* rows = x.app.shell()->listPane()->listView();
    QLineEdit* search = x.app.shell()->listPane()->searchField();
    for (const auto& [query, id] : {std::pair{QStringLiteral("parcel"), errand},
                                    std::pair{QStringLiteral("without a mouse"), written}}) {
      x.x.key(QStringLiteral("ctrl+shift+f"), 300);
      QTRY_VERIFY(search->hasFocus());
      x.x.key(QStringLiteral("ctrl+a"));
      x.x.type(query);
      QTRY_COMPARE(rows->model()->rowCount(), 1);
      QVERIFY2(tabTo(rows), qPrintable(describe(QApplication::focusWidget())));
      x.x.key(QStringLiteral("Home"));
      x.x.key(QStringLiteral("Return"), 300);
      QTRY_COMPARE(x.app.workspace().selectedNoteId().value_or(QString()), id);
      QVERIFY(x.app.waitEditorLoaded());
    }
    // Settings, from the tag pane's footer, and back with Escape.
    RootNavigator* navigator = x.app.app()->navigator();
    auto* settings = x.app.shell()->tagPane()->findChild<QToolButton*>(QStringLiteral("footerSettings"));
    QVERIFY2(tabTo(settings), qPrintable(describe(QApplication::focusWidget())));
    x.x.key(QStringLiteral("space"), 300);
    QTRY_VERIFY_WITH_TIMEOUT(navigator->canPop() && qobject_cast<SettingsScreen*>(navigator->top()), 10000);
    for (int press = 0; press < 8; ++press) {
      x.x.key(QStringLiteral("Tab"), 150);
      QWidget* focus = QApplication::focusWidget();
      QVERIFY2(focus && navigator->top()->isAncestorOf(focus) && shownWhole(focus),
               qPrintable(describe(focus)));
      QTRY_VERIFY(ringedAt(x, QApplication::focusWidget()));
    }
    x.x.key(QStringLiteral("Escape"), 300);
    QTRY_VERIFY(!navigator->canPop());

    const std::optional<Note> stored = x.app.store()->getNote(written);
    QVERIFY(stored);
    QVERIFY2(stored->body.value_or(QString()).contains(QStringLiteral("Keyboard note")),
             qPrintable(stored->body.value_or(QString())));
    QCOMPARE(stored->tags, QStringList{QStringLiteral("walk")});
  }

  // Settings opened with Ctrl+comma from the note list, a section chosen with a click (its
  // row is made anew), then Escape: the settings close, and the keyboard is back on the list.
  void escapeLeavesSettingsForWhereTheKeyboardWas() {
    XApp x;
    QVERIFY2(x.start(QStringLiteral("# Plan\n\nThe body stays.")), "the app did not come up in the X server");
    NoteListView* rows = x.app.shell()->listPane()->listView();
    QTRY_VERIFY(rows->model()->rowCount() > 0);
    x.x.click(rows, rows->visualRect(rows->model()->index(0, 0)).center());
    QTRY_VERIFY(rows->hasFocus());
    RootNavigator* navigator = x.app.app()->navigator();
    x.x.key(QStringLiteral("ctrl+comma"), 300);
    QTRY_VERIFY_WITH_TIMEOUT(navigator->canPop() && qobject_cast<SettingsScreen*>(navigator->top()), 10000);
    QWidget* hosting = nullptr;
    QTRY_VERIFY((hosting = navigator->top()->findChild<QWidget*>(QStringLiteral("settingsTile_hosting"))));
    x.x.click(hosting);
    QTRY_VERIFY(navigator->top()->findChild<QWidget*>(QStringLiteral("settingsTile_hosting")) != hosting);
    x.x.key(QStringLiteral("Escape"), 300);
    QTRY_VERIFY2(!navigator->canPop(), qPrintable(describe(QApplication::focusWidget())));
    QTRY_VERIFY2(rows->hasFocus(), qPrintable(describe(QApplication::focusWidget())));
  }

  // The ring is there in the pixels, in a dark and a light appearance: the band round a
  // button, a tag row and a note row differs while it holds the keyboard from the same
  // band once the keyboard has moved on.
  void theFocusedControlIsRingedOnScreen_data() {
    QTest::addColumn<QString>("appearance");
    QTest::newRow("dark") << QStringLiteral("charcoal");
    QTest::newRow("light") << QStringLiteral("paper");
  }
  void theFocusedControlIsRingedOnScreen() {
    QFETCH(QString, appearance);
    XApp x;
    QVERIFY2(x.start(QStringLiteral("# Plan")), "the app did not come up in the X server");
    const std::optional<AppearanceSpec> look = builtinById(appearance);
    QVERIFY(look);
    (void)AppAppearance::instance().set(*look);
    QTRY_VERIFY(!x.app.app()->themeTransition());
    WideShell* shell = x.app.shell();
    const QList<QWidget*> controls = {
        shell->tagPane()->findChild<QToolButton*>(QStringLiteral("footerSettings")),
        shell->tagPane()->findChild<TagTree*>(), shell->listPane()->listView()};
    for (QWidget* control : controls) {
      QVERIFY(control);
      for (int press = 0; press < 60 && QApplication::focusWidget() != control; ++press)
        x.x.key(QStringLiteral("Tab"), 100);
      QVERIFY2(control->hasFocus(), qPrintable(describe(control)));
      QTRY_VERIFY(ringedAt(x, control));
      TestWait::run(200);
      const QRect band = FocusRing::of(x.app.window())->ringRect();
      const QImage focused = x.app.window()->grab(band).toImage();
      x.x.key(QStringLiteral("Tab"), 300);
      QTRY_VERIFY(!control->hasFocus());
      TestWait::run(200);
      const QImage unfocused = x.app.window()->grab(band).toImage();
      QCOMPARE(focused.size(), unfocused.size());
      // Along the band's straight edges (the corners are rounded), two pixels deep.
      int changed = 0, edge = 0;
      const int w = focused.width(), h = focused.height();
      for (int y = 0; y < h; ++y)
        for (int px = 0; px < w; ++px) {
          const bool side = (px < 2 || px >= w - 2) && y > 10 && y < h - 10;
          const bool topBottom = (y < 2 || y >= h - 2) && px > 10 && px < w - 10;
          if (!side && !topBottom) continue;
          ++edge;
          if (focused.pixel(px, y) != unfocused.pixel(px, y)) ++changed;
        }
      QVERIFY2(edge > 0 && changed * 10 >= edge * 8,
               qPrintable(
                   QStringLiteral("%1: %2 of %3 edge pixels").arg(describe(control)).arg(changed).arg(edge)));
    }
  }

  // The welcome's cards and its text button are Tab stops, its scrolling page is not, and
  // Return on a card does what a click does.
  void returnPressesTheFocusedWelcomeCard() {
    // A new home's preferences: the welcome shows.
    QTemporaryDir dir;
    KeyValueStore prefs(dir.filePath(QStringLiteral("corvel.conf")));
    MemorySecretStore secrets;
    AppHarness::Options options;
    options.prefs = &prefs;
    options.secrets = &secrets;
    AppHarness app(options);
    XInput x;
    QVERIFY(x.ok() && app.start() && x.activate(app.window()));
    WelcomeScreen* welcome = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((welcome = app.home()->welcome()) && welcome->isVisible(), 20000);
    const QStringList stops = stopsInside(x, welcome);
    for (const char* name : {"welcomeCloud", "welcomeClaim", "welcomePair", "welcomeStartWriting", "welcomeSelfHost"})
      QVERIFY2(stops.contains(QString::fromLatin1(name)), qPrintable(stops.join(QLatin1Char(' '))));
    QVERIFY2(!stops.join(QLatin1Char(' ')).contains(QLatin1String("container")), qPrintable(stops.join(QLatin1Char(' '))));
    for (int press = 0; press < 10 && QApplication::focusWidget()->objectName() != QLatin1String("welcomeStartWriting");
         ++press)
      x.key(QStringLiteral("Tab"), 120);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("welcomeStartWriting"));
    x.key(QStringLiteral("Return"));
    QTRY_VERIFY_WITH_TIMEOUT(app.home()->shell(), 20000);
  }

  // Settings' Back is a Tab stop, the section list's scrolling container is not, and
  // Return on Back leaves as Escape does.
  void tabReachesSettingsBack() {
    XApp x;
    QVERIFY2(x.start(QStringLiteral("# Plan")), "the app did not come up in the X server");
    RootNavigator* navigator = x.app.app()->navigator();
    x.x.key(QStringLiteral("ctrl+comma"), 300);
    SettingsScreen* settings = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((settings = qobject_cast<SettingsScreen*>(navigator->top())), 10000);
    QTRY_VERIFY(settings->findChild<QWidget*>(QStringLiteral("settingsTile_general")));
    const QStringList stops = stopsInside(x.x, settings);
    QVERIFY2(stops.contains(QStringLiteral("settingsBack")), qPrintable(stops.join(QLatin1Char(' '))));
    QVERIFY2(!stops.contains(QStringLiteral("container settingsSidebar")), qPrintable(stops.join(QLatin1Char(' '))));
    // Round the page in reading order: Back, then the section list.
    QCOMPARE(stops.value((stops.indexOf(QStringLiteral("settingsBack")) + 1) % stops.size()),
             QStringLiteral("settingsTile_general"));
    // Down and Up move along the section list.
    for (int press = 0; press < 60 && QApplication::focusWidget()->objectName() != QLatin1String("settingsTile_general");
         ++press)
      x.x.key(QStringLiteral("Tab"), 120);
    x.x.key(QStringLiteral("Down"));
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("settingsTile_hosting"));
    x.x.key(QStringLiteral("Up"));
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("settingsTile_general"));
    for (int press = 0; press < 60 && QApplication::focusWidget()->objectName() != QLatin1String("settingsBack"); ++press)
      x.x.key(QStringLiteral("Tab"), 120);
    x.x.key(QStringLiteral("Return"));
    QTRY_VERIFY(!navigator->canPop());
  }
};

CORVEL_APP_TEST_MAIN(TestKeyboardWalk)
#include "tst_keyboard_walk.moc"
