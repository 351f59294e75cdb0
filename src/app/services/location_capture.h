#pragma once

#include <QFuture>
#include <QImage>
#include <QString>
#include <optional>

// A position in degrees.
struct LocationFix {
  double lat = 0;
  double lon = 0;
  bool operator==(const LocationFix&) const = default;
};

// Where notes were written. Positions come from the platform's geolocation and are kept
// in a small cache, warmed ahead of saves, so a save rarely waits for a fix. None of the
// asynchronous operations fails.

// Time limits of the current-position requests, by caller.
constexpr int kWarmUpFixMs = 6000;
constexpr int kCaptureFixMs = 8000;
constexpr int kMapFixMs = 10000;
constexpr int kRefreshFixMs = 12000;
// A cached position at most this old is used as it is.
constexpr qint64 kFreshPositionMs = 600 * 1000;

// Fills the cache ahead of a save (nothing when the location mode is off).
QFuture<void> warmLocationCache();
// The position to store with a note being saved, as the location mode says.
QFuture<std::optional<LocationFix>> maybeCaptureLocation(bool isCreate);
// A current position on the user's explicit request, whatever the location mode.
QFuture<std::optional<LocationFix>> captureLocationForMap();
// The last position the cache holds, however old; none before the first fix.
std::optional<LocationFix> cachedLocation();

// "48.8584° N, 2.2945° W".
QString formatLatLon(double lat, double lon);
// A 560 × 240 topographic map image around the point, about 2.7 km from south to north.
QString staticMapUrl(double lat, double lon);
// The map image at `url`; a null image when it cannot be loaded.
QFuture<QImage> fetchMapImage(const QString& url);
// Opens the maps web page at the point, labelled; nothing when it cannot be opened.
QFuture<void> openInMaps(const QString& label, double lat, double lon);

// Empties the position cache (tests).
void forgetLocationCacheForTesting();
