/*
 * Drives location capture against a fake position source and a clock the tests set, so no case
 * depends on real hardware or elapsed time. A capture call returns a future; the test then answers
 * or fails the fake's pending request, and resultOf reads the outcome. The location cache and the
 * mode preference outlive a single test, so init empties the one and sets the other to "always".
 * The clock is shared too, and a test that moves it has to put it back. The later tests cover
 * coordinate text, map addresses and map links.
 */
#include <QUrlQuery>
#include <QtTest>

#include "app/services/app_prefs.h"
#include "app/services/location_capture.h"
#include "app/util/time_utils.h"
#include "platform/stand_ins.h"
#include "support/fake_geolocation.h"
#include "support/recording_url_launcher.h"

using Fix = std::optional<LocationFix>;
// Lets the enum be a column type in the permission table, which Qt passes around as a QVariant.
Q_DECLARE_METATYPE(Geolocation::Permission)

class TestLocationCapture : public QObject {
  Q_OBJECT

  FakeGeolocation* geo = nullptr;
  // Read by the code under test through the hook set in initTestCase, so assigning to it ages the
  // cache. init does not reset it.
  QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);

  // Stops the run if the future is still open: result() would block for ever, since nothing else
  // would answer the fake.
  template <typename T>
  static T resultOf(QFuture<T> future) {
    if (!future.isFinished()) qFatal("future still waiting");
    return future.result();
  }
  // Stores a position taken at the current clock through the explicit request.
  void cacheAt(double lat, double lon) {
    // The request has to be pending before the fake can answer it. The map request is used because
    // it works in every location mode.
    auto f = captureLocationForMap();
    geo->answer(QGeoCoordinate(lat, lon));
    QCOMPARE(resultOf(f), Fix(LocationFix{lat, lon}));
    // Leaves the log empty, so later checks see only the calls made after the cache was filled.
    geo->calls.clear();
  }

 private slots:
  void initTestCase() {
    setClockForTesting([this] { return now; });
  }
  // The hook captures this object, so it is taken out while the object still exists.
  void cleanupTestCase() { setClockForTesting({}); }

  void init() {
    geo = new FakeGeolocation(this);
    StandIns::setGeolocation(geo);
    forgetLocationCacheForTesting();
    AppPrefs::locationMode().set(LocationMode::always);
  }
  void cleanup() {
    StandIns::setGeolocation(nullptr);
    delete geo;
  }

  // Off stops captures and warm-up before the position source is even asked, although a last known
  // position is on offer. A map request is the user's own action, so it goes ahead.
  void offModeRecordsNothingButMapStillWorks() {
    AppPrefs::locationMode().set(LocationMode::off);
    geo->lastKnown = QGeoCoordinate(1, 2);
    QCOMPARE(resultOf(maybeCaptureLocation(true)), Fix());
    QVERIFY(warmLocationCache().isFinished());
    QVERIFY(geo->calls.isEmpty());
    auto map = captureLocationForMap();
    QCOMPARE(geo->calls.last(), QString("currentPosition %1").arg(kMapFixMs));
    geo->answer(QGeoCoordinate(3, 4));
    QCOMPARE(resultOf(map), Fix(LocationFix{3, 4}));
  }

  // The argument says whether the note is being created. In this mode a save of an existing note
  // gets no position and does not touch the source.
  void createModeOnlyOnCreate() {
    AppPrefs::locationMode().set(LocationMode::create);
    geo->lastKnown = QGeoCoordinate(10, 20);
    QCOMPARE(resultOf(maybeCaptureLocation(false)), Fix());
    QVERIFY(geo->calls.isEmpty());
    QCOMPARE(resultOf(maybeCaptureLocation(true)), Fix(LocationFix{10, 20}));
  }

  // A cached position is fresh up to and including 600 s. A negative age, as after setting the
  // clock back an hour, also counts as fresh.
  void freshness_data() {
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("fresh");
    QTest::newRow("just stored") << 0 << true;
    QTest::newRow("600 s") << 600 << true;
    QTest::newRow("601 s") << 601 << false;
    QTest::newRow("clock set back") << -3600 << true;
  }
  void freshness() {
    QFETCH(int, ageSeconds);
    QFETCH(bool, fresh);
    const QDateTime start = now;
    cacheAt(1, 1);
    now = start.addSecs(ageSeconds);
    // Differs from the cached 1, 1, so the result shows which of the two sources answered.
    geo->lastKnown = QGeoCoordinate(2, 2);
    const Fix got = resultOf(maybeCaptureLocation(true));
    // Restored before the comparisons, because a failing QCOMPARE leaves the function at once and
    // would pass the shifted clock on to later tests.
    now = start;
    QCOMPARE(got, fresh ? Fix(LocationFix{1, 1}) : Fix(LocationFix{2, 2}));
    QCOMPARE(geo->calls.contains("lastKnownPosition"), !fresh);
  }

  void lastKnownAnswersAtOnceAndRefreshesInBackground() {
    geo->lastKnown = QGeoCoordinate(5, 6);
    QCOMPARE(resultOf(maybeCaptureLocation(true)), Fix(LocationFix{5, 6}));
    QCOMPARE(geo->calls.last(), QString("currentPosition %1").arg(kRefreshFixMs));
    geo->answer(QGeoCoordinate(7, 8));  // the refresh lands in the cache
    // With the last known position gone, 7, 8 can only come from the cache that the background
    // refresh filled.
    geo->lastKnown.reset();
    QCOMPARE(resultOf(maybeCaptureLocation(true)), Fix(LocationFix{7, 8}));
  }

  // With neither a cached nor a last known position there is nothing to return early, so the
  // future stays open until the fix arrives.
  void noKnownPositionWaitsForFix() {
    auto f = maybeCaptureLocation(true);
    QVERIFY(!f.isFinished());
    QCOMPARE(geo->calls.last(), QString("currentPosition %1").arg(kCaptureFixMs));
    geo->answer(QGeoCoordinate(-33.8688, 151.2093));
    QCOMPARE(resultOf(f), Fix(LocationFix{-33.8688, 151.2093}));
  }

  // A failed fix with an empty cache gives no position. At 7200 s the cached one is well past the
  // 600 s limit, so it is not used straight away, but it still beats nothing once the fix fails,
  // for captures and map requests alike.
  void timeOutFallsBackToCacheOfAnyAge() {
    auto empty = maybeCaptureLocation(true);
    geo->fail();
    QCOMPARE(resultOf(empty), Fix());

    const QDateTime start = now;
    cacheAt(9, 9);
    now = start.addSecs(7200);
    auto stale = maybeCaptureLocation(true);
    geo->fail();
    QCOMPARE(resultOf(stale), Fix(LocationFix{9, 9}));
    auto map = captureLocationForMap();
    geo->fail();
    QCOMPARE(resultOf(map), Fix(LocationFix{9, 9}));
    now = start;
  }

  // Only a plain "denied" leads to a request, and its outcome decides. "Refused for ever" would be
  // granted by the fake if asked, so the empty result proves that no request was made. A disabled
  // service blocks the capture even with permission.
  void permission_data() {
    QTest::addColumn<Geolocation::Permission>("before");
    QTest::addColumn<Geolocation::Permission>("afterRequest");
    QTest::addColumn<bool>("serviceOn");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("allowed");
    using P = Geolocation::Permission;
    QTest::newRow("granted") << P::whileInUse << P::whileInUse << true << false << true;
    QTest::newRow("asked and granted") << P::denied << P::always << true << true << true;
    QTest::newRow("asked and refused") << P::denied << P::denied << true << true << false;
    QTest::newRow("refused for ever") << P::deniedForever << P::always << true << false << false;
    QTest::newRow("service off") << P::always << P::always << false << false << false;
  }
  void permission() {
    QFETCH(Geolocation::Permission, before);
    QFETCH(Geolocation::Permission, afterRequest);
    QFETCH(bool, serviceOn);
    QFETCH(bool, asked);
    QFETCH(bool, allowed);
    geo->permission = before;
    geo->permissionAfterRequest = afterRequest;
    geo->serviceEnabled = serviceOn;
    geo->lastKnown = QGeoCoordinate(1, 2);
    QCOMPARE(resultOf(maybeCaptureLocation(true)), allowed ? Fix(LocationFix{1, 2}) : Fix());
    QCOMPARE(geo->calls.contains("requestPermission"), asked);
  }

  void warmUp() {
    geo->lastKnown = QGeoCoordinate(1, 2);
    QVERIFY(warmLocationCache().isFinished());
    // The exact list shows that a last known position is enough for warming up and that no fix is
    // started.
    QCOMPARE(geo->calls, QStringList({"checkPermission", "lastKnownPosition"}));

    // Without this the position cached by the first half could satisfy the second warm-up, and no
    // fix would be requested.
    forgetLocationCacheForTesting();
    geo->calls.clear();
    geo->lastKnown.reset();
    auto warming = warmLocationCache();
    QCOMPARE(geo->calls.last(), QString("currentPosition %1").arg(kWarmUpFixMs));
    geo->fail();
    QVERIFY(warming.isFinished());
    QVERIFY(geo->waiting.isEmpty());
  }

  // Four decimals, with the sign turned into a letter: -2.294481 becomes "2.2945° W". Zero counts
  // as north and east.
  void formatting_data() {
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<QString>("text");
    QTest::newRow("west") << 48.85837 << -2.294481 << "48.8584° N, 2.2945° W";
    QTest::newRow("zero") << 0.0 << 0.0 << "0.0000° N, 0.0000° E";
    QTest::newRow("south east") << -33.8688 << 151.2093 << "33.8688° S, 151.2093° E";
  }
  void formatting() {
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(QString, text);
    QCOMPARE(formatLatLon(lat, lon), text);
  }

  // A degree of longitude shrinks with the cosine of the latitude, so the span is 0.024 divided by
  // it: at 60 degrees 0.024 / 0.5 = 0.048. The cosine is held at 0.25 or more, which caps the span
  // at 0.096; at 80 degrees it would otherwise be about 0.138.
  void staticMapBox_data() {
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lonSpan");
    QTest::newRow("equator") << 0.0 << 0.024;
    QTest::newRow("60 degrees") << 60.0 << 0.048;
    QTest::newRow("80 degrees, clamped") << 80.0 << 0.096;
    QTest::newRow("far south, clamped") << -89.0 << 0.096;
  }
  void staticMapBox() {
    QFETCH(double, lat);
    QFETCH(double, lonSpan);
    const QUrl url(staticMapUrl(lat, 10));
    QVERIFY(url.path().endsWith("/ArcGIS/rest/services/World_Topo_Map/MapServer/export"));
    const QUrlQuery query(url);
    const QStringList box = query.queryItemValue("bbox").split(',');
    QCOMPARE(box.size(), 4);
    // The box is ordered west, south, east, north, so items 0 and 2 span the longitude and items 1
    // and 3 the latitude, which stays at 0.024.
    QVERIFY(qAbs(box[2].toDouble() - box[0].toDouble() - lonSpan) < 1e-9);
    QVERIFY(qAbs(box[3].toDouble() - box[1].toDouble() - 0.024) < 1e-9);
    QVERIFY(url.query().endsWith("&bboxSR=4326&imageSR=4326&size=560,240&format=png32&f=image&transparent=false"));
  }

  void staticMapNumbersAreShortest() {
    QCOMPARE(QUrl(staticMapUrl(0, 0)).query().section('&', 0, 0), QString("bbox=-0.012,-0.012,0.012,0.012"));
  }

  // An empty label falls back to the coordinates as the query text. A real one is percent-encoded:
  // a bare "&" in "Café & Co" would end the q value and begin another parameter.
  void mapsLink() {
    RecordingUrlLauncher launcher;
    StandIns::setUrlLauncher(&launcher);
    openInMaps("", 48.5, 2.25);
    openInMaps("Café & Co", 1, -2);
    // The launcher is a local object, so it is unhooked before the comparisons, any of which can
    // leave the function early.
    StandIns::setUrlLauncher(nullptr);
    QCOMPARE(launcher.opened.size(), 2);
    QCOMPARE(launcher.opened[0].query(QUrl::FullyEncoded), QString("ll=48.5,2.25&q=48.5,2.25"));
    QCOMPARE(launcher.opened[1].query(QUrl::FullyEncoded), QString("ll=1,-2&q=Caf%C3%A9%20%26%20Co"));
  }
};

QTEST_GUILESS_MAIN(TestLocationCapture)
#include "tst_location_capture.moc"
