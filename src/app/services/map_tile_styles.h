#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/services/app_prefs.h"

// One raster tile layer: a URL template with {z}, {x}, {y}, optionally {s} (one of the
// subdomains) and {r} (the double-resolution suffix on high-density screens).
struct MapTileLayer {
  QString key;
  QString urlTemplate;
  QStringList subdomains;
  int maxZoom = 19;
};

// The base map styles of the notes map and where their tiles come from. Every tile URL
// of the app is made here.
class MapTileStyles {
 public:
  MapTileStyles() = delete;

  struct Style {
    MapBasemapStyle style;
    QString label;
    MapTileLayer base;
    std::optional<MapTileLayer> overlay;
    QString attribution;
  };

  // In the order the style control lists them.
  static const QList<Style>& all();
  static const Style& of(MapBasemapStyle style);
  // {key, url, subdomains, maxZoom, attribution, overlay} as the map page takes it.
  static QJsonObject pageJson(MapBasemapStyle style);
  // The User-Agent of every tile request.
  static QString userAgent();

  // Tiles from `baseUrl` instead: "<baseUrl>[/{s}]/<layer key><path of the template>".
  // An empty text goes back to the real services.
  static void setTileHostForTesting(const QString& baseUrl);
};
