/*
 * Builds the table of base map styles from two tile services and answers lookups and the map
 * page's JSON from it. The table is made on first use and shared by every caller. Setting a test
 * host rebuilds it whole, so a style reference obtained earlier must not be used afterwards.
 */
#include "app/services/map_tile_styles.h"

#include <QJsonArray>

#include "app/util/app_info.h"

namespace {

const QString kEsri = QStringLiteral("https://server.arcgisonline.com");
const QString kCarto = QStringLiteral("https://{s}.basemaps.cartocdn.com");
// The values that can take the place of {s} in the host above; the Esri layers have no such part
// and pass an empty list.
const QStringList kCartoSubdomains{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};

// Host and path are kept apart so that a test host can stand in for either service.
struct Source {
  QString host;
  QString path;
};

MapTileLayer layer(const QString& key, const Source& source, const QStringList& subdomains, int maxZoom) {
  return {key, source.host + source.path, subdomains, maxZoom};
}

QList<MapTileStyles::Style> makeStyles(const QString& host) {
  // Picks the real host or the test host. As a test host has no subdomains, {s} moves into the
  // path: with host H the light layer becomes "H/{s}/light/light_all/{z}/{x}/{y}{r}.png", and the
  // streets layer starts with "H/streets/ArcGIS".
  auto source = [&](const QString& real, const QString& key, const QString& path) {
    if (host.isEmpty()) return Source{real, path};
    const bool subdomains = real.contains(QLatin1String("{s}"));
    return Source{host + (subdomains ? QStringLiteral("/{s}/") : QStringLiteral("/")) + key, path};
  };
  const QString esriAttribution = QStringLiteral("© Esri · © OpenStreetMap");
  const QString cartoAttribution = QStringLiteral("© OpenStreetMap · © CARTO");
  // This service takes the row before the column, {y}/{x}, the reverse of the order in
  // `cartoPath`; swapping them would fetch the wrong tiles.
  const auto esriPath = [](const QString& service) {
    return QStringLiteral("/ArcGIS/rest/services/") + service + QStringLiteral("/MapServer/tile/{z}/{y}/{x}");
  };
  const auto cartoPath = [](const QString& look) { return QStringLiteral("/") + look + QStringLiteral("/{z}/{x}/{y}{r}.png"); };
  return {
      {MapBasemapStyle::streets, QStringLiteral("Topo"),
       layer(QStringLiteral("basemap-streets"), source(kEsri, QStringLiteral("streets"), esriPath(QStringLiteral("World_Topo_Map"))), {}, 19),
       std::nullopt, esriAttribution},
      {MapBasemapStyle::light, QStringLiteral("Light"),
       layer(QStringLiteral("basemap-light"), source(kCarto, QStringLiteral("light"), cartoPath(QStringLiteral("light_all"))), kCartoSubdomains, 20),
       std::nullopt, cartoAttribution},
      {MapBasemapStyle::dark, QStringLiteral("Dark"),
       layer(QStringLiteral("basemap-dark"), source(kCarto, QStringLiteral("dark"), cartoPath(QStringLiteral("dark_all"))), kCartoSubdomains, 20),
       std::nullopt, cartoAttribution},
      {MapBasemapStyle::satellite, QStringLiteral("Satellite"),
       layer(QStringLiteral("basemap-satellite"), source(kEsri, QStringLiteral("satellite"), esriPath(QStringLiteral("World_Imagery"))), {}, 19),
       layer(QStringLiteral("labels-satellite"),
             source(kEsri, QStringLiteral("labels"), esriPath(QStringLiteral("Reference/World_Boundaries_and_Places"))), {}, 19),
       esriAttribution},
  };
}

QList<MapTileStyles::Style>& styles() {
  static QList<MapTileStyles::Style> list = makeStyles({});
  return list;
}

QJsonObject layerJson(const MapTileLayer& layer) {
  return {{QStringLiteral("key"), layer.key},
          {QStringLiteral("url"), layer.urlTemplate},
          {QStringLiteral("subdomains"), QJsonArray::fromStringList(layer.subdomains)},
          {QStringLiteral("maxZoom"), layer.maxZoom}};
}

}  // namespace

const QList<MapTileStyles::Style>& MapTileStyles::all() { return styles(); }

const MapTileStyles::Style& MapTileStyles::of(MapBasemapStyle style) {
  for (const Style& s : styles())
    if (s.style == style) return s;
  // A value without an entry gets the first style, streets, so the order of the table also decides
  // the fallback.
  return styles().front();
}

QJsonObject MapTileStyles::pageJson(MapBasemapStyle style) {
  const Style& s = of(style);
  QJsonObject json = layerJson(s.base);
  json.insert(QStringLiteral("attribution"), s.attribution);
  // The key is present for every style: it holds a layer object for satellite and JSON null for
  // the others.
  json.insert(QStringLiteral("overlay"), s.overlay ? QJsonValue(layerJson(*s.overlay)) : QJsonValue());
  return json;
}

QString MapTileStyles::userAgent() {
  return QStringLiteral("Leaflet (%1)").arg(QLatin1String(AppInfo::kBundleId));
}

void MapTileStyles::setTileHostForTesting(const QString& baseUrl) {
  // Only later lookups see the new host; JSON already handed to a page keeps its old URLs.
  styles() = makeStyles(baseUrl);
}
