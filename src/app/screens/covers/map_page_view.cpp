/*
 * Hosts the map page in a web view and talks to it through a bridge: messages from the page become
 * Qt signals, and calls to the page carry the basemap, the markers and camera moves. The
 * constructor registers the handlers, start creates the view and loads the page, and ready follows
 * once the page has answered mapInit. _camera is the shared state, updated by the user's moves, by
 * answers to calls and, ahead of the answer, by moveTo.
 */
#include "app/screens/covers/map_page_view.h"

#include <QJsonDocument>
#include <algorithm>
#include <QJsonObject>
#include <QVBoxLayout>

#include "app/screens/shared/web_views.h"
#include "app/services/editor_page_bridge.h"
#include "app/services/map_tile_styles.h"
#include "app/util/assets.h"
#include "app/widgets/theme_colors.h"

namespace {

// Written as #rrggbb, so any transparency of the colour is dropped.
QString cssColor(const QColor& color) { return color.name(QColor::HexRgb); }

}  // namespace

MapPageView::MapPageView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("mapPageView"));
  _bridge = new EditorPageBridge(this);
  // The page is a local file and its tiles come from the tile services; its policy lets
  // it load images from there and nothing else. Its tile requests carry the map's agent.
  _bridge->pageSettings().remoteUrlsFromLocal = true;
  _bridge->pageSettings().userAgent = MapTileStyles::userAgent();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  // Arguments are the kind of move, then latitude, longitude and zoom; a shorter list is answered
  // but otherwise ignored. The camera is stored before the signal, so a slot that reads camera()
  // sees the new position.
  _bridge->setHandler(QStringLiteral("camera"), [this](const QJsonArray& args, const EditorPageBridge::Reply& reply) {
    reply();
    if (args.size() < 4) return;
    _camera = {args.at(1).toDouble(), args.at(2).toDouble(), args.at(3).toDouble()};
    emit userMoved(args.at(0).toString());
  });
  _bridge->setHandler(QStringLiteral("mapTap"), [this](const QJsonArray&, const EditorPageBridge::Reply& reply) {
    reply();
    emit mapTapped();
  });
  _bridge->setHandler(QStringLiteral("escape"), [this](const QJsonArray&, const EditorPageBridge::Reply& reply) {
    reply();
    emit escapePressed();
  });
  _bridge->setHandler(QStringLiteral("markerTap"), [this](const QJsonArray& args, const EditorPageBridge::Reply& reply) {
    reply();
    emit markerTapped(args.at(0).toString());
  });
  // Here the reply carries the result: the hint text, or an empty string while no source is set.
  _bridge->setHandler(QStringLiteral("markerHint"), [this](const QJsonArray& args, const EditorPageBridge::Reply& reply) {
    reply(_hintSource ? _hintSource(args.at(0).toString()) : QString());
  });
  // An argument that is not an array yields an empty list, and the signal is still emitted.
  _bridge->setHandler(QStringLiteral("clusterTap"), [this](const QJsonArray& args, const EditorPageBridge::Reply& reply) {
    reply();
    QStringList ids;
    for (const QJsonValue& id : args.at(0).toArray()) ids << id.toString();
    emit clusterTapped(ids);
  });
}

MapPageView::~MapPageView() {
  // The view lets go of the page before the bridge deletes it.
  if (_view) WebViews::show(_view, nullptr);
}

void MapPageView::start(const Camera& initial) {
  // The engine loads with the first view: not before the map is shown.
  if (!_view) {
    _view = WebViews::make(this);
    _view->setObjectName(QStringLiteral("mapWebView"));
    _view->setContextMenuPolicy(Qt::NoContextMenu);
    layout()->addWidget(_view);
    _view->show();
  }
  WebPage* page = _bridge->page();
  if (page) page->setBackgroundColor(ThemeColors::current().surface);
  WebViews::show(_view, page);
  _camera = initial;
  // The page gets the same zoom limits that moveTo clamps to.
  const QJsonObject options{{QStringLiteral("lat"), initial.lat},
                            {QStringLiteral("lng"), initial.lng},
                            {QStringLiteral("zoom"), initial.zoom},
                            {QStringLiteral("minZoom"), kMinZoom},
                            {QStringLiteral("maxZoom"), kMaxZoom}};
  // Waits for the page's "ready".
  _bridge->callPage(QStringLiteral("mapInit"), {options}, [this](const QVariant& value) {
    // The order matters: slots on ready() find the page's own camera, and their moveTo or
    // fitBounds calls would be dropped if _ready were still false.
    takeCamera(value);
    _ready = true;
    emit ready();
  });
  if (page) page->load(Assets::url(QStringLiteral("map/map.html")));
}

void MapPageView::setBasemap(MapBasemapStyle style) {
  // _basemap starts without a value, so the first call reaches the page whichever style it names.
  if (_basemap == style) return;
  _basemap = style;
  _bridge->callPage(QStringLiteral("mapSetBasemap"), {MapTileStyles::pageJson(style)});
}

QJsonObject MapPageView::markersPayload(const QJsonObject& markers, bool clustered, const QColor& badgeFill,
                                        const QColor& badgeText) {
  // Works on a copy, so the caller's object stays without the clustering and badge keys.
  QJsonObject payload = markers;
  payload.insert(QStringLiteral("clustered"), clustered);
  payload.insert(QStringLiteral("badge"), QJsonObject{{QStringLiteral("fill"), cssColor(badgeFill)},
                                                      {QStringLiteral("text"), cssColor(badgeText)}});
  return payload;
}

void MapPageView::setMarkers(const QJsonObject& markers, bool clustered, const QColor& badgeFill,
                             const QColor& badgeText) {
  const QJsonObject payload = markersPayload(markers, clustered, badgeFill, badgeText);
  // Rebuilding every marker costs the page far more than comparing the text here.
  const QString script = EditorPageBridge::encodeCall(QStringLiteral("mapSetMarkers"), {payload});
  // The text includes the clustering flag and the badge colours, so a change in either is sent
  // even when the markers are the same.
  if (script == _markersSent) return;
  _markersSent = script;
  _bridge->runScript(script);
}

void MapPageView::moveTo(double lat, double lng, double zoom, CameraDone done) {
  // callForCamera makes this check too, but without it here _camera would take on a move that is
  // then dropped.
  if (!_ready) return;
  // Known at once, so that moves in quick succession build on each other.
  _camera = {lat, lng, std::clamp(zoom, kMinZoom, kMaxZoom)};
  callForCamera(QStringLiteral("mapMoveTo"), {lat, lng, zoom}, std::move(done));
}

// The resulting zoom is worked out by the page, so camera() keeps its old value until the answer
// arrives.
void MapPageView::fitBounds(double south, double west, double north, double east, double margin, CameraDone done) {
  callForCamera(QStringLiteral("mapFitBounds"), {south, west, north, east, margin}, std::move(done));
}

void MapPageView::callForCamera(const QString& function, const QJsonArray& args, CameraDone done) {
  if (!_ready) return;
  _bridge->callPage(function, args, [this, done = std::move(done)](const QVariant& value) {
    takeCamera(value);
    // An invalid answer leaves `done` uncalled, as does a call before the page is ready, so
    // callers must not rely on it to finish their work.
    if (value.isValid() && done) done(_camera);
  });
}

// An answer without a zoom, or one that is not a map, leaves the last known camera in place.
void MapPageView::takeCamera(const QVariant& value) {
  const QVariantMap map = value.toMap();
  if (!map.contains(QStringLiteral("zoom"))) return;
  _camera = {map.value(QStringLiteral("lat")).toDouble(), map.value(QStringLiteral("lng")).toDouble(),
             map.value(QStringLiteral("zoom")).toDouble()};
}
