/*
 * Gets positions through chains of futures over the platform's geolocation and keeps the latest
 * one in a single cache shared by the whole process. Each chain settles the permission first.
 * Warming and saving prefer a position that is already known over waiting for a new one, while the
 * map request goes straight for a current one. A capture that fails falls back on the cached
 * position, whatever its age. The remaining functions turn a point into text, a map image or a
 * maps page.
 */
#include "app/services/location_capture.h"

#include <QDateTime>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/api/network_access.h"
#include "app/services/app_prefs.h"
#include "app/util/time_utils.h"
#include "platform/geolocation.h"
#include "platform/ready_futures.h"
#include "platform/stand_ins.h"
#include "platform/url_launcher.h"

namespace {

// Map image export of a topographic world map, and the maps page that opens a point.
const QString kMapImageExport =
    QStringLiteral("https://services.arcgisonline.com/ArcGIS/rest/services/World_Topo_Map/MapServer/export");
const QString kMapsPage = QStringLiteral("https://maps.google.com/");

struct CachedPosition {
  QDateTime storedAt;
  LocationFix fix;
};

std::optional<CachedPosition>& cache() {
  static std::optional<CachedPosition> value;
  return value;
}

Geolocation& geo() { return StandIns::geolocation(); }

LocationFix fixOf(const QGeoCoordinate& c) { return {c.latitude(), c.longitude()}; }

// The stamp is the moment of storing, not of measuring: a last known position from the platform
// counts as fresh for ten minutes from here, however old it is.
void remember(const LocationFix& fix) { cache() = CachedPosition{currentUtc(), fix}; }

// Fresh: stored at most ten minutes ago (a clock set back counts as fresh).
bool isFresh() {
  if (!cache()) return false;
  // The limit is inclusive: a position stored exactly 600000 ms ago is still fresh.
  return cache()->storedAt.msecsTo(currentUtc()) <= kFreshPositionMs;
}

std::optional<LocationFix> cachedFix() {
  if (!cache()) return std::nullopt;
  return cache()->fix;
}

// Yields true only when the permission is held and the location service is on. Only a plain denial
// prompts the user; a permanent one is taken as the answer.
QFuture<bool> ensurePermission() {
  using P = Geolocation::Permission;
  return geo()
      .checkPermission()
      .then([](P permission) { return permission == P::denied ? geo().requestPermission() : ReadyFutures::value(permission); })
      .unwrap()
      .then([](P permission) {
        if (permission == P::denied || permission == P::deniedForever) return ReadyFutures::value(false);
        return geo().isServiceEnabled();
      })
      .unwrap();
}

// The cache is written only when the request succeeds; a failure skips the continuation and goes
// on to the caller.
QFuture<LocationFix> currentFix(int timeLimitMs) {
  return geo().currentPosition(timeLimitMs).then([](const QGeoCoordinate& c) {
    const LocationFix fix = fixOf(c);
    remember(fix);
    return fix;
  });
}

// The result is dropped, since the refresh matters only through the cache. The empty fix that
// replaces a failure is never stored, because recovery comes after the remembering step.
void refreshCurrentInBackground() {
  ReadyFutures::recover(currentFix(kRefreshFixMs), [] { return LocationFix{}; });
}

// The shortest decimal text that reads back as the same double, never with an exponent.
QString number(double value) { return QString::number(value, 'f', QLocale::FloatingPointShortest); }

}  // namespace

QFuture<void> warmLocationCache() {
  if (AppPrefs::locationMode().value() == LocationMode::off) return ReadyFutures::done();
  return ensurePermission()
      .then([](bool allowed) -> QFuture<void> {
        if (!allowed) return ReadyFutures::done();
        return geo()
            .lastKnownPosition()
            .then([](const std::optional<QGeoCoordinate>& last) -> QFuture<void> {
              if (last) remember(fixOf(*last));
              // A last known position was stamped just above and so passes this check. A current
              // fix is therefore requested only when the platform had none and the cache is empty
              // or over ten minutes old.
              if (isFresh()) return ReadyFutures::done();
              return currentFix(kWarmUpFixMs).then([](const LocationFix&) {});
            })
            .unwrap();
      })
      .unwrap()
      .onCanceled([] {})
      .onFailed([] {});
}

QFuture<std::optional<LocationFix>> maybeCaptureLocation(bool isCreate) {
  using Result = std::optional<LocationFix>;
  const LocationMode mode = AppPrefs::locationMode().value();
  // In create mode an edit (`isCreate` false) stores no position and does not even ask for
  // permission.
  if (mode == LocationMode::off || (mode == LocationMode::create && !isCreate)) return ReadyFutures::value(Result());
  auto capture = ensurePermission()
      .then([](bool allowed) -> QFuture<Result> {
        if (!allowed) return ReadyFutures::value(Result());
        if (isFresh()) return ReadyFutures::value(cachedFix());
        return geo()
            .lastKnownPosition()
            .then([](const std::optional<QGeoCoordinate>& last) -> QFuture<Result> {
              // The one branch in which a save waits for a new fix, limited by `kCaptureFixMs`.
              if (!last) return currentFix(kCaptureFixMs).then([](const LocationFix& fix) { return Result(fix); });
              remember(fixOf(*last));
              // The save gets the last known position at once; the newer fix goes into the cache
              // for later saves.
              refreshCurrentInBackground();
              return ReadyFutures::value(Result(fixOf(*last)));
            })
            .unwrap();
      })
      .unwrap();
  // A failure gives the cached position even if it is stale. A refused permission is not a failure
  // and stays without a position.
  return ReadyFutures::recover(std::move(capture), [] { return cachedFix(); });
}

QFuture<std::optional<LocationFix>> captureLocationForMap() {
  using Result = std::optional<LocationFix>;
  auto capture = ensurePermission()
      .then([](bool allowed) -> QFuture<Result> {
        if (!allowed) return ReadyFutures::value(Result());
        return currentFix(kMapFixMs).then([](const LocationFix& fix) { return Result(fix); });
      })
      .unwrap();
  return ReadyFutures::recover(std::move(capture), [] { return cachedFix(); });
}

// The letter carries the sign, so the numbers are printed without one: -33.8568, 151.2153 gives
// "33.8568° S, 151.2153° E". Zero counts as N and E.
QString formatLatLon(double lat, double lon) {
  return QStringLiteral("%1° %2, %3° %4")
      .arg(std::abs(lat), 0, 'f', 4)
      .arg(lat >= 0 ? QLatin1Char('N') : QLatin1Char('S'))
      .arg(std::abs(lon), 0, 'f', 4)
      .arg(lon >= 0 ? QLatin1Char('E') : QLatin1Char('W'));
}

QString staticMapUrl(double lat, double lon) {
  // Away from the equator a degree of longitude is shorter: widen the box so the image
  // keeps its proportions (at most fourfold).
  const double c = std::clamp(std::abs(std::cos(lat * M_PI / 180.0)), 0.25, 1.0);
  const double halfLat = 0.012;
  // At 60° the cosine is 0.5, so the half width is 0.024 degrees against a half height of 0.012.
  const double halfLon = 0.012 / c;
  // The box is written as west, south, east, north, with longitude before latitude.
  return kMapImageExport + QStringLiteral("?bbox=") + number(lon - halfLon) + ',' + number(lat - halfLat) + ',' +
         number(lon + halfLon) + ',' + number(lat + halfLat) +
         QStringLiteral("&bboxSR=4326&imageSR=4326&size=560,240&format=png32&f=image&transparent=false");
}

QFuture<QImage> fetchMapImage(const QString& url) {
  // A QPromise cannot be copied, so the handler shares it through a pointer. The future always
  // finishes with one image, which stays null on a network error or undecodable data.
  auto promise = std::make_shared<QPromise<QImage>>();
  promise->start();
  QNetworkRequest request{QUrl(url)};
  request.setTransferTimeout(20000);
  QNetworkReply* reply = NetworkAccess::manager()->get(request);
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise] {
    reply->deleteLater();
    QImage image;
    if (reply->error() == QNetworkReply::NoError) image.loadFromData(reply->readAll());
    promise->addResult(image);
    promise->finish();
  });
  return promise->future();
}

QFuture<void> openInMaps(const QString& label, double lat, double lon) {
  // The label is percent-encoded so that characters such as & or # stay inside the query value;
  // without a label the coordinates are the query.
  const QString q = label.isEmpty() ? number(lat) + ',' + number(lon)
                                    : QString::fromLatin1(QUrl::toPercentEncoding(label, "!*'()"));
  const QUrl url(kMapsPage + QStringLiteral("?ll=") + number(lat) + ',' + number(lon) + QStringLiteral("&q=") + q);
  UrlLauncher& launcher = StandIns::urlLauncher();
  if (launcher.canOpen(url)) launcher.open(url);
  return ReadyFutures::done();
}

std::optional<LocationFix> cachedLocation() { return cachedFix(); }

void forgetLocationCacheForTesting() { cache().reset(); }
