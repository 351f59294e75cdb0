// test-options: WEBENGINE TIMEOUT 900 LIBS corvel_app_harness Qt6::WebEngineWidgets
// The map cover as the application assembles it, with the real map page drawing tiles
// from a local tile server: the opening camera, the stored camera, search fits and
// stepping, the zoom limits, the map style and its tile requests, the marker look, and
// what is never plotted.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWebEnginePage>
#include <QtTest>
#include <cmath>

#include "app/data/local_store.h"
#include "app/screens/covers/basemap_layer_control.h"
#include "app/screens/covers/map_empty_card.h"
#include "app/screens/covers/map_page_view.h"
#include "app/screens/covers/map_zoom_buttons.h"
#include "app/screens/covers/note_map_marker.h"
#include "app/screens/covers/notes_map_pane.h"
#include "app/screens/shell/wide_shell.h"
#include "app/services/app_prefs.h"
#include "app/services/editor_page_bridge.h"
#include "app/services/location_capture.h"
#include "app/services/map_tile_styles.h"
#include "app/state/workspace_controller.h"
#include "app/widgets/cover_hit_strip.h"
#include "app/widgets/cover_peek_card.h"
#include "app/widgets/cover_titlebar.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/theme_colors.h"
#include "platform/stand_ins.h"
#include "runner/main_window.h"
#include "support/configured_app.h"
#include "support/fake_geolocation.h"
#include "support/shell_screenshots.h"
#include "support/test_http_server.h"
#include "support/test_wait.h"

namespace {

// One small tile for every z/x/y.
QByteArray tilePng() {
  QImage tile(256, 256, QImage::Format_RGB32);
  tile.fill(QColor(0xd8, 0xe2, 0xd0));
  for (int i = 0; i < 256; i += 32) {
    for (int j = 0; j < 256; ++j) {
      tile.setPixelColor(i, j, QColor(0xb8, 0xc6, 0xae));
      tile.setPixelColor(j, i, QColor(0xb8, 0xc6, 0xae));
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  tile.save(&buffer, "PNG");
  return bytes;
}

struct MapApp : ConfiguredApp {
  NotesMapPane* pane() const { return app->shell()->mapPane(); }
  MapPageView* map() const { return pane()->mapView(); }
  WorkspaceController& workspace() const { return app->workspace(); }
  LocalStore& store() const { return *app->store(); }

  Note note(const QString& body, std::optional<double> lat, std::optional<double> lon, const QStringList& tags = {}) {
    LocalStore::UpsertOptions options;
    options.lat = lat;
    options.lon = lon;
    return store().upsertNoteLocal(body, tags, options);
  }
  // The cover shown, its page ready and its first placement made (or not possible).
  bool openMap() {
    workspace().setMapView(true);
    return TestWait::until([&] { return pane()->isVisible() && map()->isReady(); }, 30000) && settle();
  }
  void leaveMap() { workspace().setMapView(false); }
  // Every call made to the page so far has been answered.
  bool settle() const {
    bool done = false;
    map()->bridge()->callPage(QStringLiteral("mapCamera"), {}, [&](const QVariant&) { done = true; });
    return TestWait::until([&] { return done; }, 30000);
  }
  QVariant eval(const QString& script) const {
    QVariant out;
    bool done = false;
    map()->bridge()->runScript(script, [&](const QVariant& value) {
      out = value;
      done = true;
    });
    if (!TestWait::until([&] { return done; }, 10000)) return {};
    return out;
  }
  QVariantMap camera() const { return eval(QStringLiteral("mapCamera()")).toMap(); }
  QVariantMap state() const { return eval(QStringLiteral("mapState()")).toMap(); }
  QPointF point(double lat, double lng) const {
    const QVariantMap p = eval(QStringLiteral("mapPoint(%1,%2)").arg(lat, 0, 'g', 12).arg(lng, 0, 'g', 12)).toMap();
    return {p.value(QStringLiteral("x")).toDouble(), p.value(QStringLiteral("y")).toDouble()};
  }
  bool search(const QString& text, int hits) {
    QLineEdit* field = pane()->searchField();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    return TestWait::until([&] { return pane()->hits().size() == hits; }, 5000) && settle();
  }
  QToolButton* button(const QString& name) const { return pane()->findChild<QToolButton*>(name); }
  QString peekedId() const {
    const auto& peek = pane()->peek();
    const auto* note = peek ? std::get_if<CoverNotePeek>(&*peek) : nullptr;
    return note ? note->note.id : QString();
  }
  void tapMarker(const QString& id) const {
    eval(QStringLiteral("document.querySelector('.box[data-id=\"%1\"]').click()").arg(id));
  }
  // Hovers the marker; its hint's text once shown, or "shown at once" when it did not wait.
  QString hoverHint(const QString& id) const {
    const QString hover = QStringLiteral(
        "(() => { document.querySelector('.box[data-id=\"%1\"]').dispatchEvent(new MouseEvent('mouseover', {bubbles: true}));"
        " return document.querySelector('.leaflet-tooltip.note-hint') !== null; })()");
    if (eval(hover.arg(id)).toBool()) return QStringLiteral("shown at once");
    QString text;
    const bool shown = TestWait::until(
        [&] {
          text = eval(QStringLiteral("document.querySelector('.leaflet-tooltip.note-hint')?.textContent ?? ''")).toString();
          return !text.isEmpty();
        },
        5000);
    eval(QStringLiteral("document.querySelector('.box[data-id=\"%1\"]').dispatchEvent(new MouseEvent('mouseout', {bubbles: true}))")
             .arg(id));
    return shown ? text : QStringLiteral("never shown");
  }
};

bool near(double a, double b, double tolerance = 1e-6) { return std::abs(a - b) <= tolerance; }

}  // namespace

class TestNotesMapPane : public QObject {
  Q_OBJECT

  TestHttpServer _tiles;
  TestHttpServer _brokenTiles;
  FakeGeolocation _geolocation;
  std::unique_ptr<MapApp> _app;

  MapApp* freshApp() {
    _app.reset();
    forgetLocationCacheForTesting();
    _app = std::make_unique<MapApp>();
    if (!_app->startApp(QString())) {
      _app.reset();
      return nullptr;
    }
    // The library of the process outlives each app: every test starts with no note.
    for (const Note& note : _app->store().listNotes()) _app->store().deleteNoteLocal(note.id);
    _app->workspace().bumpRevision();
    return _app.get();
  }

 private slots:
  void initTestCase() {
    const QByteArray png = tilePng();
    _tiles.routePrefix("GET", QStringLiteral("/"), [png](const TestHttpServer::Request&) {
      return TestHttpServer::Response::text(png, 200, "image/png");
    });
    QVERIFY(_tiles.listen());
    _brokenTiles.routePrefix("GET", QStringLiteral("/"), [](const TestHttpServer::Request&) {
      return TestHttpServer::Response::text("down", 503);
    });
    QVERIFY(_brokenTiles.listen());
    MapTileStyles::setTileHostForTesting(_tiles.baseUrl());
    // No fix ever arrives unless a test answers.
    _geolocation.permission = Geolocation::Permission::denied;
    _geolocation.permissionAfterRequest = Geolocation::Permission::denied;
    StandIns::setGeolocation(&_geolocation);
  }
  void cleanupTestCase() {
    _app.reset();
    StandIns::setGeolocation(nullptr);
    MapTileStyles::setTileHostForTesting({});
  }

  // Nothing plotted and no cached place: the world view with the empty card; the first
  // note then gets the camera at z12, which is stored, and a later visit keeps it.
  void openingCameraAndStoredCamera() {
    MapApp* a = freshApp();
    QVERIFY(a);
    a->note(QStringLiteral("No place here"), std::nullopt, std::nullopt);
    a->note(QStringLiteral("Half a place"), 48.1, std::nullopt);
    QVERIFY(a->openMap());
    QVariantMap camera = a->camera();
    QCOMPARE(camera.value("lat").toDouble(), 20.0);
    QCOMPARE(camera.value("lng").toDouble(), 0.0);
    QCOMPARE(camera.value("zoom").toDouble(), 2.0);
    auto* empty = a->pane()->findChild<MapEmptyCard*>();
    QVERIFY(empty && empty->isVisible());
    QCOMPARE(empty->title(), QStringLiteral("No notes with location here"));
    QVERIFY(!a->pane()->fitted());
    QVERIFY(!a->workspace().mapCameraZoom());

    const Note one = a->note(QStringLiteral("Cafe by the river"), 48.8566, 2.3522);
    a->workspace().bumpRevision();
    QVERIFY(TestWait::until([&] { return a->workspace().mapCameraZoom().has_value(); }, 10000));
    QVERIFY(!empty->isVisible());
    camera = a->camera();
    QVERIFY(near(camera.value("lat").toDouble(), 48.8566, 5e-4));
    QVERIFY(near(camera.value("lng").toDouble(), 2.3522, 5e-4));
    QCOMPARE(camera.value("zoom").toDouble(), 12.0);
    QCOMPARE(*a->workspace().mapCameraZoom(), 12.0);
    QCOMPARE(a->state().value("markers").toInt(), 1);

    // A second visit: the stored camera, not a new fit, though another note came meanwhile.
    a->workspace().rememberMapCamera(45.0, 5.0, 7.0);
    a->leaveMap();
    a->note(QStringLiteral("Far away"), -33.86, 151.2);
    a->workspace().bumpRevision();
    QVERIFY(a->openMap());
    camera = a->camera();
    QVERIFY(near(camera.value("lat").toDouble(), 48.8566, 5e-4));
    QCOMPARE(camera.value("zoom").toDouble(), 12.0);
    // "Fit all" forgets it and fits both notes with the 48-pixel margin.
    QTest::mouseClick(a->button(QStringLiteral("coverFitAll")), Qt::LeftButton);
    QVERIFY(a->settle());
    const QSizeF size(a->camera().value("width").toDouble(), a->camera().value("height").toDouble());
    for (const QPointF p : {a->point(48.8566, 2.3522), a->point(-33.86, 151.2)}) {
      QVERIFY2(p.x() >= 47 && p.y() >= 47 && p.x() <= size.width() - 47 && p.y() <= size.height() - 47,
               qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    }
    QCOMPARE(*a->workspace().mapCameraZoom(), a->camera().value("zoom").toDouble());
    Q_UNUSED(one);
  }

  // A fresh start: the stored camera of the workspace comes back when the map opens.
  void storedCameraOpensTheMap() {
    MapApp* a = freshApp();
    QVERIFY(a);
    a->note(QStringLiteral("Somewhere"), 40.0, -3.7);
    a->workspace().rememberMapCamera(41.5, 2.0, 9.0);
    QVERIFY(a->openMap());
    const QVariantMap camera = a->camera();
    QVERIFY(near(camera.value("lat").toDouble(), 41.5, 1e-6));
    QVERIFY(near(camera.value("lng").toDouble(), 2.0, 1e-6));
    QCOMPARE(camera.value("zoom").toDouble(), 9.0);
    QVERIFY(a->pane()->fitted());

    // "My location": a spinner while the fix is awaited, then the camera there at z14,
    // which the workspace does not keep.
    _geolocation.permission = Geolocation::Permission::whileInUse;
    QToolButton* locate = a->button(QStringLiteral("mapMyLocation"));
    QVERIFY(locate && locate->isVisible());
    QCOMPARE(locate->toolTip(), QStringLiteral("My location"));
    QTest::mouseClick(locate, Qt::LeftButton);
    QVERIFY(TestWait::until([&] { return !_geolocation.waiting.isEmpty(); }, 5000));
    QVERIFY(!locate->isVisible());
    while (!_geolocation.waiting.isEmpty()) _geolocation.answer(QGeoCoordinate(43.6, 1.44));
    QVERIFY(TestWait::until([&] { return locate->isVisible(); }, 5000));
    QVERIFY(a->settle());
    QVERIFY(near(a->camera().value("lat").toDouble(), 43.6, 1e-3));
    QCOMPARE(a->camera().value("zoom").toDouble(), 14.0);
    QCOMPARE(*a->workspace().mapCameraZoom(), 9.0);
    _geolocation.permission = Geolocation::Permission::denied;

    // With location recording off the button goes and the card would say why.
    AppPrefs::setLocationMode(LocationMode::off);
    QVERIFY(!locate->isVisible());
    QCOMPARE(a->pane()->findChild<MapEmptyCard*>()->title(), QStringLiteral("Location recording is off"));
    AppPrefs::setLocationMode(LocationMode::always);
    QVERIFY(locate->isVisible());
  }

  // A place in the position cache does not take the opening camera from the notes, which
  // are read while the map starts.
  void notesWinOverACachedPlace() {
    MapApp* a = freshApp();
    QVERIFY(a);
    _geolocation.permission = Geolocation::Permission::whileInUse;
    QFuture<std::optional<LocationFix>> fix = captureLocationForMap();
    QVERIFY(TestWait::until([&] { return !_geolocation.waiting.isEmpty(); }, 5000));
    while (!_geolocation.waiting.isEmpty()) _geolocation.answer(QGeoCoordinate(43.6, 1.44));
    QVERIFY(TestWait::until([&] { return fix.isFinished(); }, 5000));
    _geolocation.permission = Geolocation::Permission::denied;
    QVERIFY(cachedLocation());
    a->note(QStringLiteral("Harbour"), -33.86, 151.2);
    QVERIFY(a->openMap());
    QVERIFY(TestWait::until([&] { return a->workspace().mapCameraZoom().has_value(); }, 10000));
    QVERIFY(a->settle());
    const QVariantMap camera = a->camera();
    QVERIFY(near(camera.value("lat").toDouble(), -33.86, 5e-4));
    QVERIFY(near(camera.value("lng").toDouble(), 151.2, 5e-4));
    QCOMPARE(camera.value("zoom").toDouble(), 12.0);
    QCOMPARE(a->state().value("markers").toInt(), 1);
  }

  // Three hits are fitted with 56 pixels to spare, Enter centres the next at z12 or
  // more, and clearing the search puts the camera back; the zoom buttons stop at 2 and 18.
  void searchCameraAndZoomLimits() {
    MapApp* a = freshApp();
    QVERIFY(a);
    const Note h1 = a->note(QStringLiteral("Bakery walk\nfresh bread"), 52.5200, 13.4050);
    const Note h2 = a->note(QStringLiteral("Bakery on the corner"), 52.5300, 13.3800);
    const Note h3 = a->note(QStringLiteral("Bakery near the park"), 52.5000, 13.4400);
    a->note(QStringLiteral("Harbour"), 53.55, 9.99);
    a->note(QStringLiteral("Mountains"), 47.42, 10.98);
    QVERIFY(a->openMap());
    const QVariantMap before = a->camera();

    QVERIFY(a->search(QStringLiteral("bakery"), 3));
    QVERIFY(!a->state().value("clustered").toBool());
    const QSizeF size(a->camera().value("width").toDouble(), a->camera().value("height").toDouble());
    double closest = 1e9;
    for (const Note& n : {h1, h2, h3}) {
      const QPointF p = a->point(*n.lat, *n.lon);
      const double edge = std::min({p.x(), p.y(), size.width() - p.x(), size.height() - p.y()});
      QVERIFY2(edge >= 55, qPrintable(QString::number(edge)));
      closest = std::min(closest, edge);
    }
    // The fit is as tight as the margin allows.
    QVERIFY2(closest <= 58, qPrintable(QString::number(closest)));
    QCOMPARE(a->pane()->hitIndex(), 0);

    QTest::keyClick(a->pane()->searchField(), Qt::Key_Return);
    QVERIFY(a->settle());
    const QString second = a->pane()->hitOrder().at(1);
    const Note stepped = *a->store().getNote(second);
    QVariantMap camera = a->camera();
    // Within a pixel or two at zoom 12.
    QVERIFY(near(camera.value("lat").toDouble(), *stepped.lat, 5e-4));
    QVERIFY(near(camera.value("lng").toDouble(), *stepped.lon, 5e-4));
    QVERIFY(camera.value("zoom").toDouble() >= 12);
    // The current hit is drawn large; the others of the search are hits; the rest dim.
    const QVariantMap look = a->eval(QStringLiteral(
        "(() => { const b = document.querySelector('.box[data-id=\"%1\"]'); return {w: b.style.width, fill: b.style.backgroundColor}; })()")
                                         .arg(second))
                                 .toMap();
    QCOMPARE(look.value("w").toString(), QStringLiteral("36px"));
    QCOMPARE(look.value("fill").toString(), QStringLiteral("rgba(142, 203, 255, 0.92)"));

    QToolButton* clear = a->button(QStringLiteral("coverClear"));
    QTest::mouseClick(clear, Qt::LeftButton);
    QVERIFY(a->settle());
    camera = a->camera();
    // The same view, to a pixel.
    const double pixel = 360.0 / (256.0 * std::pow(2.0, before.value("zoom").toDouble()));
    QVERIFY2(near(camera.value("lat").toDouble(), before.value("lat").toDouble(), pixel) &&
                 near(camera.value("lng").toDouble(), before.value("lng").toDouble(), pixel) &&
                 near(camera.value("zoom").toDouble(), before.value("zoom").toDouble(), 1e-6),
             qPrintable(QStringLiteral("%1 %2 %3 / %4 %5 %6")
                            .arg(camera.value("lat").toDouble()).arg(camera.value("lng").toDouble())
                            .arg(camera.value("zoom").toDouble()).arg(before.value("lat").toDouble())
                            .arg(before.value("lng").toDouble()).arg(before.value("zoom").toDouble())));
    QVERIFY(a->state().value("clustered").toBool());

    auto* zoom = a->pane()->findChild<MapZoomButtons*>();
    QVERIFY(zoom);
    for (int i = 0; i < 20; ++i) QTest::mouseClick(zoom->zoomIn(), Qt::LeftButton);
    QVERIFY(a->settle());
    QCOMPARE(a->camera().value("zoom").toDouble(), 18.0);
    QCOMPARE(*a->workspace().mapCameraZoom(), 18.0);
    for (int i = 0; i < 20; ++i) QTest::mouseClick(zoom->zoomOut(), Qt::LeftButton);
    QVERIFY2(a->settle(), qPrintable(QString::number(a->map()->camera().zoom)));
    QCOMPARE(a->camera().value("zoom").toDouble(), 2.0);
  }

  // Choosing "Dark" replaces the base layer, persists the choice and loads dark tiles
  // with the map's User-Agent; Satellite adds its overlay and its attribution.
  void mapStyleChoice() {
    MapApp* a = freshApp();
    QVERIFY(a);
    a->note(QStringLiteral("Lighthouse"), 43.3, 5.37);
    QVERIFY(a->openMap());
    QCOMPARE(a->state().value("layers").toStringList(), QStringList{QStringLiteral("basemap-streets")});
    QCOMPARE(a->state().value("attribution").toString(), QStringLiteral("© Esri · © OpenStreetMap"));
    auto* control = a->pane()->findChild<BasemapLayerControl*>();
    QToolButton* open = control->findChild<QToolButton*>(QStringLiteral("mapStyleButton"));
    QVERIFY(open);
    QCOMPARE(open->toolTip(), QStringLiteral("Map style · Topo"));
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY(control->expanded());
    auto rowNamed = [&](const QString& label) -> QPushButton* {
      for (QPushButton* row : control->findChildren<QPushButton*>(QStringLiteral("mapStyleRow")))
        if (row->accessibleName() == label) return row;
      return nullptr;
    };
    QStringList labels;
    for (QPushButton* row : control->findChildren<QPushButton*>(QStringLiteral("mapStyleRow"))) labels << row->accessibleName();
    QCOMPARE(labels, (QStringList{"Topo", "Light", "Dark", "Satellite"}));
    // The open control is tall enough to show every row.
    for (QPushButton* row : control->findChildren<QPushButton*>(QStringLiteral("mapStyleRow"))) {
      QVERIFY(row->isVisible());
      QVERIFY(control->rect().contains(QRect(row->mapTo(control, QPoint(0, 0)), row->size())));
    }

    // The first style's tiles are all in before the requests are counted afresh.
    QVERIFY(TestWait::until(
        [&] {
          const qsizetype before = _tiles.requests().size();
          TestWait::run(400);
          return before > 0 && _tiles.requests().size() == before;
        },
        10000));
    _tiles.clearRequests();
    QTest::mouseClick(rowNamed(QStringLiteral("Dark")), Qt::LeftButton);
    QVERIFY(!control->expanded());
    QVERIFY(a->settle());
    QCOMPARE(a->state().value("layers").toStringList(), QStringList{QStringLiteral("basemap-dark")});
    QCOMPARE(a->state().value("attribution").toString(), QStringLiteral("© OpenStreetMap · © CARTO"));
    QCOMPARE(AppPrefs::mapBasemapStyle().value(), MapBasemapStyle::dark);
    QCOMPARE(a->prefs.getString(QStringLiteral("mapBasemapStyle")), std::optional<QString>(QStringLiteral("dark")));
    QVERIFY(TestWait::until(
        [&] {
          for (const auto& r : _tiles.requests())
            if (r.path.contains(QLatin1String("/dark/"))) return true;
          return false;
        },
        10000));
    for (const auto& r : _tiles.requests()) {
      QVERIFY2(QRegularExpression(QStringLiteral("^/[abcd]/dark/dark_all/\\d+/\\d+/\\d+\\.png$")).match(r.path).hasMatch(),
               qPrintable(r.path));
      QCOMPARE(r.header("user-agent"), QByteArray("Leaflet (com.worlanic.corvel)"));
    }

    QTest::mouseClick(control->findChild<QToolButton*>(QStringLiteral("mapStyleButton")), Qt::LeftButton);
    QTest::mouseClick(rowNamed(QStringLiteral("Satellite")), Qt::LeftButton);
    QVERIFY(a->settle());
    QCOMPARE(a->state().value("layers").toStringList(),
             (QStringList{QStringLiteral("basemap-satellite"), QStringLiteral("labels-satellite")}));
    QCOMPARE(a->state().value("attribution").toString(), QStringLiteral("© Esri · © OpenStreetMap"));
    AppPrefs::setMapBasemapStyle(MapBasemapStyle::streets);
  }

  // Positions off the globe or half given are never plotted; a tile server that fails
  // leaves the markers there, asks nothing of the user and says why the map is blank.
  void unplottableNotesAndFailingTiles() {
    MapTileStyles::setTileHostForTesting(_brokenTiles.baseUrl());
    MapApp* a = freshApp();
    QVERIFY(a);
    a->note(QStringLiteral("Too far north"), 95.0, 10.0);
    a->note(QStringLiteral("Too far east"), 10.0, 181.0);
    a->note(QStringLiteral("Not a number"), std::nan(""), 10.0);
    const Note good = a->note(QStringLiteral("Good one"), 10.0, 10.0);
    QVERIFY(a->openMap());
    MapTileStyles::setTileHostForTesting(_tiles.baseUrl());
    QCOMPARE(a->pane()->notes().size(), 1);
    QCOMPARE(a->pane()->notes().front().id, good.id);
    QCOMPARE(a->state().value("markers").toInt(), 1);
    QVERIFY(TestWait::until([&] { return !_brokenTiles.requests().isEmpty(); }, 10000));
    QVERIFY(a->settle());
    QVERIFY(!ModalLayer::topmost(a->app->window()));
    QVERIFY(TestWait::until([&] { return a->state().value("tilesMissing").toBool(); }, 10000));
    QCOMPARE(a->eval(QStringLiteral("document.querySelector('.tile-notice').textContent")).toString(),
             QStringLiteral("The map's tiles could not be loaded."));
    saveScreenshot(a->app->window(), QStringLiteral("map_without_tiles"));
    // The markers still answer taps.
    a->tapMarker(good.id);
    QVERIFY(TestWait::until([&] { return a->peekedId() == good.id; }, 5000));
    QCOMPARE(a->state().value("attribution").toString(), QStringLiteral("© Esri · © OpenStreetMap"));
  }

  // A marker tap peeks its note at the leading corner; the card takes no input while its
  // lock holds, Escape closes it even then, and its "Open" opens the note in the editor.
  // A cluster tap peeks the cluster's notes; Escape then clears the search and leaves the field.
  void peeksAndEscape() {
    MapApp* a = freshApp();
    QVERIFY(a);
    // The first two are a cluster at every zoom the fit gives; the third stands alone.
    a->note(QStringLiteral("Market day\nfruit and cheese"), 45.76, 4.83);
    a->note(QStringLiteral("Old town"), 45.7601, 4.8301);
    const Note first = a->note(QStringLiteral("River bend"), 45.70, 4.90);
    QVERIFY(a->openMap());

    a->tapMarker(first.id);
    QVERIFY(TestWait::until([&] { return a->peekedId() == first.id; }, 5000));
    CoverPeekCard* card = a->pane()->peekCard();
    QVERIFY(card);
    QVERIFY(card->locked());
    QVERIFY(card->mapTo(a->pane(), QPoint(0, 0)).x() < a->pane()->width() / 2);
    // Open during the lock does nothing.
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QVERIFY(!a->workspace().selectedNoteId() || *a->workspace().selectedNoteId() != first.id);
    QTest::keyClick(a->pane()->searchField(), Qt::Key_Escape);
    QVERIFY(!a->pane()->peek());

    a->tapMarker(first.id);
    QVERIFY(TestWait::until([&] { return a->pane()->peekCard() && !a->pane()->peekCard()->locked(); }, 5000));
    QTest::mouseClick(a->pane()->peekCard()->actionButton(), Qt::LeftButton);
    QVERIFY(TestWait::until([&] { return a->workspace().selectedNoteId() == first.id; }, 5000));
    QCOMPARE(a->workspace().returnToCover(), std::optional<CoverKind>(CoverKind::map));
    QVERIFY(a->openMap());

    // Far out the two close notes are one cluster.
    a->workspace().rememberMapCamera(45.76, 4.83, 5);
    QVERIFY(a->openMap());
    QTest::mouseClick(a->button(QStringLiteral("coverFitAll")), Qt::LeftButton);
    QVERIFY(a->settle());
    a->map()->moveTo(45.76, 4.83, 6);
    QVERIFY(a->settle());
    // Once the zoom has ended all three are one cluster (during it the badges are the last zoom's).
    const QString threes = QStringLiteral("[...document.querySelectorAll('.cluster-badge')].filter((b) => b.textContent === '3')");
    QVERIFY(TestWait::until([&] { return a->eval(threes + QStringLiteral(".length")).toInt() > 0; }, 5000));
    a->eval(threes + QStringLiteral("[0].click()"));
    QVERIFY(TestWait::until(
        [&] { return a->pane()->peek() && std::holds_alternative<CoverClusterPeek>(*a->pane()->peek()); }, 5000));
    QCOMPARE(std::get<CoverClusterPeek>(*a->pane()->peek()).notes.size(), 3);

    // Escape: the peek, then the search, then the field's focus, then the cover.
    QVERIFY(a->search(QStringLiteral("market"), 1));
    QVERIFY(TestWait::until(
        [&] { return a->pane()->peek() && std::holds_alternative<CoverClusterPeek>(*a->pane()->peek()); }, 5000));
    QCOMPARE(a->pane()->titleBar()->statusLabel()->text(), QStringLiteral("1 hit"));
    QVERIFY(a->pane()->hitStrip()->isVisible());
    QLineEdit* field = a->pane()->searchField();
    a->app->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(a->app->window()));
    field->setFocus();
    QVERIFY(TestWait::until([&] { return field->hasFocus(); }, 5000));
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!a->pane()->peek());
    QCOMPARE(field->text(), QStringLiteral("market"));
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(field->text().isEmpty());
    QVERIFY(!a->pane()->hitStrip()->isVisible());
    QCOMPARE(a->pane()->titleBar()->statusLabel()->text(), QStringLiteral("3 notes"));
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!field->hasFocus());
    QVERIFY(a->workspace().mapView());
  }

  // A marker's hint comes from the pane when the marker is first hovered and shows after
  // the hover's delay, as text; while searching it says how the note was found.
  void markerHints() {
    MapApp* a = freshApp();
    QVERIFY(a);
    const Note plain = a->note(QStringLiteral("Walk & <b>talk</b>\nAlong the **river**"), 45.0, 5.0);
    const Note hit = a->note(QStringLiteral("Bakery stop\nfresh bread"), 46.0, 6.0);
    QVERIFY(a->openMap());
    QCOMPARE(a->hoverHint(plain.id), QStringLiteral("Walk & <b>talk</b>\nAlong the river"));
    QCOMPARE(a->hoverHint(hit.id), QStringLiteral("Bakery stop\nfresh bread"));
    QVERIFY(a->search(QStringLiteral("bakery"), 1));
    QCOMPARE(a->hoverHint(hit.id), QStringLiteral("Bakery stop\nfresh bread\nKeyword"));
  }

  // Thousands of clustered markers are added in chunks between frames; once the page says
  // it is done, every one of them is in a badge's count or drawn by itself.
  void manyMarkersLoadInChunks() {
    MapApp* a = freshApp();
    QVERIFY(a);
    QVERIFY(a->openMap());
    const QString load = QStringLiteral(
        "(() => { const markers = []; for (let i = 0; i < 6000; i++)"
        " markers.push(['m' + i, 40 + (i % 97) * 0.15, -4 + (i % 89) * 0.2, 0, 'M']);"
        " return mapSetMarkers({looks: [{size: 34, inner: 30, fill: '#fff', border: '#000', borderWidth: 1.2,"
        " content: '#000', shadow: 'none', task: false, opacity: 1, z: 0}], markers, clustered: true}); })()");
    QCOMPARE(a->eval(load).toInt(), 6000);
    QVERIFY(TestWait::until([&] { return !a->state().value("loading").toBool(); }, 20000));
    const int shown = a->eval(QStringLiteral(
                               "[...document.querySelectorAll('.cluster-badge .dot')].reduce((n, d) => n + Number(d.textContent), 0)"
                               " + document.querySelectorAll('.note-marker').length"))
                          .toInt();
    QCOMPARE(shown, 6000);
  }

  // The table of marker looks by hit kind and state.
  void markerLook_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("dimmed");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("inner");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("border");
    QTest::addColumn<double>("borderWidth");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("shadow");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<QString>("lastHintLine");
    const ThemeColors t = ThemeColors::defaultDark();
    const QString primary = t.primary.name(QColor::HexArgb), onPrimary = t.onPrimary.name(QColor::HexArgb);
    const QString surface = t.surface.name(QColor::HexArgb), onSurface = t.onSurface.name(QColor::HexArgb);
    const QString outline = (t.outline.isValid() ? t.outline : t.onSurface).name(QColor::HexArgb);
    QTest::newRow("plain") << "" << false << false << false << 34 << 30 << surface << outline << 1.2 << onSurface
                           << "#ff000000" << 1.0 << "Walk";
    QTest::newRow("dimmed") << "" << false << false << true << 34 << 30 << surface << outline << 1.2 << onSurface
                            << "#ff000000" << 0.32 << "Walk";
    QTest::newRow("keyword") << "keyword" << false << false << false << 36 << 30 << "#eb8ecbff" << "#ff8ecbff" << 2.0
                             << "#ff101218" << "#ff8ecbff" << 1.0 << "Keyword";
    QTest::newRow("semantic") << "semantic" << false << false << false << 36 << 30 << "#ebf0c674" << "#fff0c674"
                              << 2.0 << "#ff101218" << "#fff0c674" << 1.0 << "Meaning";
    QTest::newRow("both") << "both" << false << false << false << 36 << 30 << "#ebf7f7fb" << "#fff7f7fb" << 2.0
                          << "#ff101218" << "#fff7f7fb" << 1.0 << "Keyword + meaning";
    QTest::newRow("current keyword") << "keyword" << false << true << false << 40 << 36 << "#eb8ecbff" << "#ff8ecbff"
                                     << 2.0 << "#ff101218" << "#ff8ecbff" << 1.0 << "Keyword";
    QTest::newRow("selected") << "" << true << false << false << 40 << 36 << primary << primary << 2.0 << onPrimary
                              << "#ff000000" << 1.0 << "Walk";
    QTest::newRow("selected hit") << "both" << true << false << false << 40 << 36 << primary << primary << 2.0
                                  << onPrimary << "#fff7f7fb" << 1.0 << "Keyword + meaning";
  }
  void markerLook() {
    QFETCH(QString, kind);
    QFETCH(bool, selected);
    QFETCH(bool, current);
    QFETCH(bool, dimmed);
    NoteMapMarker marker;
    marker.note.title = QStringLiteral("walk");
    marker.note.body = QStringLiteral("walk");
    marker.note.title[0] = QLatin1Char('W');
    if (!kind.isEmpty()) marker.hitKind = kind;
    marker.selected = selected;
    marker.current = current;
    marker.dimmed = dimmed;
    const NoteMapMarker::Look look = marker.look(ThemeColors::defaultDark());
    QTEST(look.size, "size");
    QTEST(look.inner, "inner");
    QTEST(look.fill.name(QColor::HexArgb), "fill");
    QTEST(look.border.name(QColor::HexArgb), "border");
    QTEST(look.borderWidth, "borderWidth");
    QTEST(look.content.name(QColor::HexArgb), "content");
    QColor shadow = look.shadowColor;
    shadow.setAlpha(255);
    QTEST(shadow.name(QColor::HexArgb), "shadow");
    QCOMPARE(look.shadowBlur, current || selected ? 12.0 : 6.0);
    QTEST(look.opacity, "opacity");
    QTEST(look.hint.split(QLatin1Char('\n')).last(), "lastHintLine");
    QCOMPARE(look.mono, QStringLiteral("W"));
  }

  void markerLetterHintAndPosition() {
    QCOMPARE(NoteMapMarker::mono(QStringLiteral("   éclair")), QStringLiteral("É"));
    QCOMPARE(NoteMapMarker::mono(QStringLiteral("    ")), QStringLiteral("·"));
    QCOMPARE(NoteMapMarker::mono(QStringLiteral("\U0001D4B3ero")), QStringLiteral("\U0001D4B3"));
    Note note;
    note.title = QStringLiteral("Walk");
    note.body = QStringLiteral("Walk\nAlong the **river** bank");
    QCOMPARE(NoteMapMarker::hint(note, std::nullopt), QStringLiteral("Walk\nAlong the river bank"));
    note.body = QStringLiteral("Walk");
    QCOMPARE(NoteMapMarker::hint(note, QStringLiteral("both")), QStringLiteral("Walk\nKeyword + meaning"));
    note.title.clear();
    QCOMPARE(NoteMapMarker::hint(note, std::nullopt), QStringLiteral("Untitled"));
    note.status = QStringLiteral("todo");
    NoteMapMarker task;
    task.note = note;
    QVERIFY(task.look(ThemeColors::defaultDark()).task);

    // Which position is plotted, and which falls back to the other.
    Note both;
    both.lat = 1;
    both.lon = 2;
    both.createdLat = 3;
    both.createdLon = 4;
    QCOMPARE(NotesMapPane::positionOf(both, MapLocationField::updated)->lat, 1.0);
    QCOMPARE(NotesMapPane::positionOf(both, MapLocationField::created)->lat, 3.0);
    Note createdOnly;
    createdOnly.createdLat = 3;
    createdOnly.createdLon = 4;
    QCOMPARE(NotesMapPane::positionOf(createdOnly, MapLocationField::updated)->lng, 4.0);
    Note half;
    half.lat = 5;
    QVERIFY(!NotesMapPane::positionOf(half, MapLocationField::updated));
    QVERIFY(!NotesMapPane::positionOf(half, MapLocationField::created));
  }

  // The cover with notes around a city, kept for people to look at.
  void screenshotAroundACity() {
    MapApp* a = freshApp();
    QVERIFY(a);
    const double spots[][2] = {{48.8584, 2.2945}, {48.8606, 2.3376}, {48.8530, 2.3499}, {48.8867, 2.3431},
                               {48.8738, 2.2950}, {48.8462, 2.3371}, {48.8610, 2.3360}, {48.8570, 2.3522},
                               {48.8352, 2.3890}, {48.8799, 2.3580}};
    int i = 0;
    for (const auto& spot : spots) a->note(QStringLiteral("Spot %1\nA walk").arg(QChar('A' + i++)), spot[0], spot[1]);
    const Note task = a->note(QStringLiteral("Buy flowers"), 48.8650, 2.3212);
    a->store().setNoteTaskLocal(task.id, QStringLiteral("todo"));
    QVERIFY(a->openMap());
    QVERIFY(TestWait::until(
        [&] {
          return a->eval(QStringLiteral("document.querySelectorAll('.leaflet-tile-loaded').length > 0 && "
                                        "document.querySelectorAll('.leaflet-tile:not(.leaflet-tile-loaded)').length == 0"))
              .toBool();
        },
        10000));
    // The page has drawn what it loaded.
    QVERIFY(a->settle());
    QVERIFY(!a->state().value("tilesMissing").toBool());
    const QString path = saveScreenshot(a->app->window(), QStringLiteral("map_cover"));
    QVERIFY(QFile::exists(path));
  }
};

CORVEL_APP_TEST_MAIN(TestNotesMapPane)
#include "tst_notes_map_pane.moc"
