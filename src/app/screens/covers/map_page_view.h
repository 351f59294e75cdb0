#pragma once

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/services/app_prefs.h"

class EditorPageBridge;

// The map page "assets/map/map.html" in a web view of its own profile (whose tile
// requests carry the map's User-Agent), and the camera as last reported by the page.
// Camera operations before the page is ready are dropped.
class MapPageView : public QWidget {
  Q_OBJECT
 public:
  struct Camera {
    double lat = 20;
    double lng = 0;
    double zoom = 2;
  };
  using CameraDone = std::function<void(const Camera&)>;

  static constexpr double kMinZoom = 2;
  static constexpr double kMaxZoom = 18;

  explicit MapPageView(QWidget* parent = nullptr);
  ~MapPageView() override;

  // Loads the page; the map opens at `initial` once it is there.
  void start(const Camera& initial);
  bool isReady() const { return _ready; }
  // The last camera the page reported.
  const Camera& camera() const { return _camera; }

  void setBasemap(MapBasemapStyle style);
  // `markers` as NoteMapMarkers::pageJson gives them.
  static QJsonObject markersPayload(const QJsonObject& markers, bool clustered, const QColor& badgeFill,
                                    const QColor& badgeText);
  void setMarkers(const QJsonObject& markers, bool clustered, const QColor& badgeFill, const QColor& badgeText);
  // The hint of the marker with the given id, asked for when the marker is first hovered.
  void setHintSource(std::function<QString(const QString& id)> source) { _hintSource = std::move(source); }
  // Both without animation; `done` gets the camera the page ended at.
  void moveTo(double lat, double lng, double zoom, CameraDone done = {});
  void fitBounds(double south, double west, double north, double east, double margin, CameraDone done = {});

  EditorPageBridge* bridge() const { return _bridge; }
  // None until start().
  QWidget* view() const { return _view; }

 signals:
  void ready();
  // The user's own move ended: "moveEnd", "flingEnd", "wheelZoom" or "doubleTapZoom".
  void userMoved(const QString& kind);
  void mapTapped();
  void escapePressed();
  void markerTapped(const QString& id);
  void clusterTapped(const QStringList& ids);

 private:
  void callForCamera(const QString& function, const QJsonArray& args, CameraDone done);
  void takeCamera(const QVariant& value);

  EditorPageBridge* _bridge = nullptr;
  QWidget* _view = nullptr;
  Camera _camera;
  bool _ready = false;
  std::optional<MapBasemapStyle> _basemap;
  QString _markersSent;
  std::function<QString(const QString&)> _hintSource;
};
