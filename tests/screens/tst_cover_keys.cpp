// test-options: WEBENGINE XSERVER TIMEOUT 300 LIBS corvel_runner corvel_app_harness Qt6::WebEngineWidgets
// The map and graph covers driven through the X server: Escape clears the search, then
// leaves the field, then closes the cover, wherever the keyboard is inside the cover; once
// a cover or Settings closes, or a tag is chosen from the tag filter, the keyboard is
// where it was, never on the tag column's buttons (where a Space would hide the column).
#include <QLineEdit>
#include <QtTest>
#include <memory>

#include "app/screens/covers/map_page_view.h"
#include "app/screens/covers/notes_graph_pane.h"
#include "app/screens/covers/notes_map_pane.h"
#include "app/screens/shell/wide_shell.h"
#include "app/screens/settings/settings_screen.h"
#include "app/screens/shell/corvel_app.h"
#include "app/screens/tags/tag_pane.h"
#include "app/services/map_tile_styles.h"
#include "app/state/tag_tree_model.h"
#include "app/widgets/root_navigator.h"
#include "app/widgets/tag_tree.h"
#include "x_app_env.h"

namespace {
const QString kBody = QStringLiteral("# Walk\n\nThe body of the note.");
// Names a widget by class and object name for failure messages. Null is allowed, because
// QApplication::focusWidget() returns it when nothing has the keyboard.
QString describe(const QWidget* w) {
  return w ? QStringLiteral("%1 '%2'").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
           : QStringLiteral("nothing");
}
}  // namespace

// One app, started once, serves all the rows. A row therefore has to leave the covers and the
// settings closed, or the next one starts from the wrong place.
class TestCoverKeys : public QObject {
  Q_OBJECT

  std::unique_ptr<XApp> _x;

  WorkspaceController& ws() const { return _x->app.workspace(); }
  // Asks the workspace for the state, not the widget. The tests check the pane's visibility
  // besides, since the two need not change at the same moment. In these helpers a name other than
  // "map" means the graph.
  bool coverOpen(const QString& cover) const { return cover == QLatin1String("map") ? ws().mapView() : ws().graphView(); }
  QWidget* pane(const QString& cover) const {
    if (cover == QLatin1String("map")) return _x->app.shell()->mapPane();
    return _x->app.shell()->graphPane();
  }
  QLineEdit* field(const QString& cover) const {
    if (cover == QLatin1String("map")) return _x->app.shell()->mapPane()->searchField();
    return _x->app.shell()->graphPane()->searchField();
  }
  // The web page inside the cover, as opposed to the pane around it: the place where a click moves
  // the keyboard away from the search field.
  QWidget* page(const QString& cover) const {
    if (cover == QLatin1String("map")) return _x->app.shell()->mapPane()->mapView()->view();
    return _x->app.shell()->graphPane()->webView();
  }
  // The cover shown with its page ready for keys.
  bool open(const QString& cover) {
    if (cover == QLatin1String("map")) {
      // This only asks for the cover. Its page loads in its own time, so the wait needs both a
      // visible pane and a page that reports itself ready; after 30 seconds it gives up with false
      // and the caller's QVERIFY fails.
      ws().setMapView(true);
      return TestWait::until([&] { return pane(cover)->isVisible() && _x->app.shell()->mapPane()->mapView()->isReady(); },
                             30000);
    }
    ws().setGraphView(true);
    return TestWait::until([&] { return pane(cover)->isVisible() && _x->app.shell()->graphPane()->isReady(); }, 30000);
  }

 private slots:
  void initTestCase() {
    // No tile server: the map draws without tiles.
    MapTileStyles::setTileHostForTesting(QStringLiteral("http://127.0.0.1:9"));
    _x = std::make_unique<XApp>();
    QVERIFY2(_x->start(kBody, {QStringLiteral("walk")}), "the app did not come up in the X server");
  }
  void cleanupTestCase() { _x.reset(); }

  void escapeClosesTheCover_data() {
    QTest::addColumn<QString>("cover");
    QTest::addColumn<QString>("where");
    // Two covers times two places for the keyboard gives four rows.
    for (const char* cover : {"map", "graph"}) {
      QTest::addRow("%s, search field with text", cover) << QString::fromLatin1(cover) << QStringLiteral("field");
      QTest::addRow("%s, page after a click", cover) << QString::fromLatin1(cover) << QStringLiteral("page");
    }
  }
  void escapeClosesTheCover() {
    QFETCH(QString, cover);
    QFETCH(QString, where);
    QVERIFY(open(cover));
    // The X server sends keys to the active window, so the app's window must be in front before
    // anything is typed.
    QVERIFY(_x->x.activate(_x->app.window()));
    QLineEdit* search = field(cover);
    if (where == QLatin1String("field")) {
      _x->x.click(search);
      QVERIFY(TestWait::until([&] { return search->hasFocus(); }, 5000));
      _x->x.type(QStringLiteral("zz"));
      // Waits until the typed text has arrived. An Escape that came sooner would find an empty
      // field and leave it, not clear it.
      QVERIFY(TestWait::until([&] { return search->text() == QLatin1String("zz"); }, 5000));
      // The first clears the text, the second leaves the field; the cover stays.
      _x->x.key(QStringLiteral("Escape"));
      QVERIFY(TestWait::until([&] { return search->text().isEmpty(); }, 5000));
      QVERIFY(coverOpen(cover));
      _x->x.key(QStringLiteral("Escape"));
      QVERIFY(TestWait::until([&] { return !search->hasFocus(); }, 5000));
      QVERIFY(coverOpen(cover));
    } else {
      QWidget* view = page(cover);
      // The point is taken from the size of the view: in one 1000 by 500 it is (200, 400), to the
      // left and near the bottom.
      _x->x.click(view, QPoint(view->width() / 5, view->height() * 4 / 5));
      // A web view passes the keyboard on to its focus proxy, so the proxy is asked and not the
      // view. The proxy may not exist yet, hence the test for null.
      QVERIFY(TestWait::until([&] { return view->focusProxy() && view->focusProxy()->hasFocus(); }, 5000));
    }
    // The keyboard is still in the cover: the next Escape closes it.
    QVERIFY(pane(cover)->isAncestorOf(QApplication::focusWidget()));
    _x->x.key(QStringLiteral("Escape"));
    // Both have to follow: the workspace no longer calls the cover open, and the pane has left the
    // screen.
    QVERIFY(TestWait::until([&] { return !coverOpen(cover) && !pane(cover)->isVisible(); }, 5000));
  }

  // Each row names what takes the keyboard away and where it must return: the editor after a cover
  // or the settings, the tag tree after the filter.
  void theKeyboardGoesBack_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("back");  // "editor" or "tags"
    QTest::newRow("graph closed by Escape") << QStringLiteral("graph") << QStringLiteral("editor");
    QTest::newRow("map closed by Escape") << QStringLiteral("map") << QStringLiteral("editor");
    QTest::newRow("settings closed by Escape") << QStringLiteral("settings") << QStringLiteral("editor");
    QTest::newRow("Enter in the tag filter") << QStringLiteral("filter") << QStringLiteral("tags");
  }
  void theKeyboardGoesBack() {
    QFETCH(QString, what);
    QFETCH(QString, back);
    QVERIFY(_x->x.activate(_x->app.window()));
    // Gives the keyboard a known home first. Without it, "back where it was" would have no meaning
    // for the editor rows.
    QVERIFY(_x->caretInEditor());
    TagTree* tree = _x->app.shell()->tagPane()->tree();
    if (what == QLatin1String("settings")) {
      RootNavigator* navigator = _x->app.app()->navigator();
      _x->x.key(QStringLiteral("ctrl+comma"), 300);
      // canPop() tells that something lies above the first route, and the cast that it is the
      // settings and not another page.
      QVERIFY(TestWait::until([&] { return navigator->canPop() && qobject_cast<SettingsScreen*>(navigator->top()); }, 10000));
      _x->x.key(QStringLiteral("Escape"), 300);
      QVERIFY(TestWait::until([&] { return !navigator->canPop(); }, 10000));
    } else if (what == QLatin1String("filter")) {
      tree->treeModel()->openSearch();
      QVERIFY(TestWait::until([&] { return tree->filterField()->hasFocus(); }, 5000));
      _x->x.type(QStringLiteral("walk"));
      _x->x.key(QStringLiteral("Return"), 300);
      QVERIFY(TestWait::until([&] { return !tree->treeModel()->searchOpen(); }, 5000));
    } else {
      QVERIFY(open(what));
      _x->x.click(field(what));
      QVERIFY(TestWait::until([&] { return field(what)->hasFocus(); }, 5000));
      // With an empty field one Escape leaves it and the next closes the cover, so four leave room
      // to spare. The loop stops once the cover is closed, so that no further Escape reaches the
      // window beneath.
      for (int i = 0; i < 4 && coverOpen(what); ++i) _x->x.key(QStringLiteral("Escape"), 300);
      QVERIFY(TestWait::until([&] { return !coverOpen(what) && !pane(what)->isVisible(); }, 5000));
    }
    // The cast gives both branches one type. In the editor the keyboard is held by the view's
    // focus proxy, so that is the widget to compare with.
    QWidget* expected = back == QLatin1String("tags") ? static_cast<QWidget*>(tree) : _x->view()->focusProxy();
    QVERIFY2(TestWait::until([&] { return QApplication::focusWidget() == expected; }, 5000),
             qPrintable(describe(QApplication::focusWidget())));
    // A Space pressed on one of the tag column's buttons would hide the column. That it is still
    // there afterwards shows where the key did not go.
    _x->x.key(QStringLiteral("space"), 300);
    QVERIFY(ws().tagsColumnVisible());
    QVERIFY(_x->app.shell()->tagPane()->isVisible());
  }
};

QTEST_MAIN(TestCoverKeys)
#include "tst_cover_keys.moc"
