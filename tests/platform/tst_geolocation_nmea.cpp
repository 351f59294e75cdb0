/*
 * Feeds the geolocation class from a recorded NMEA file, from an empty file and from no source at
 * all. Each case checks the permission, the service state or the future returned by
 * currentPosition, which ends either with a coordinate or with an exception.
 */
#include <QFile>
#include <QNmeaPositionInfoSource>
#include <QtTest>

#include "platform/qt_geolocation.h"
#include "support/test_wait.h"

namespace {
// The file is a child of the source, so both go together. Simulation mode replays the sentences at
// the pace of their time stamps, which is why callers wait for a fix.
QNmeaPositionInfoSource* sourceFrom(const QString& path) {
  auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
  auto* file = new QFile(path, source);
  file->open(QIODevice::ReadOnly);
  source->setDevice(file);
  return source;
}
}  // namespace

class TestGeolocationNmea : public QObject {
  Q_OBJECT

 private slots:
  void currentPositionFromSource() {
    QtGeolocation geo(sourceFrom(QFINDTESTDATA("platform/data/route.nmea")));
    QCOMPARE(geo.checkPermission().result(), Geolocation::Permission::whileInUse);
    QVERIFY(geo.isServiceEnabled().result());
    QVERIFY(!geo.lastKnownPosition().result().has_value());

    // Two callers at once are both answered.
    auto first = geo.currentPosition(5000);
    auto second = geo.currentPosition(5000);
    QTRY_VERIFY(first.isFinished() && second.isFinished());
    const QGeoCoordinate fix = first.result();
    // Scaling by 1e4 and rounding compares four decimals, so 48.8584 becomes 488584 without an
    // exact comparison of doubles.
    QCOMPARE(qRound(fix.latitude() * 1e4), 488584);
    QCOMPARE(qRound(fix.longitude() * 1e4), 22945);
    QCOMPARE(qRound(second.result().latitude() * 1e3), 48858);
    QVERIFY(geo.lastKnownPosition().result().has_value());
  }

  void timesOutWithoutFix() {
    // An open but empty file gives a working source that never reports a fix, so only the 200 ms
    // limit can end the request.
    QTemporaryFile empty;
    QVERIFY(empty.open());
    QtGeolocation geo(sourceFrom(empty.fileName()));
    auto future = geo.currentPosition(200);
    QTRY_VERIFY(future.isFinished());
    QVERIFY_THROWS_EXCEPTION(std::exception, future.waitForFinished());
  }

  // The test binary has no positioning plug-ins: that is a desktop without location.
  void noSourceIsServiceOff() {
    QtGeolocation geo;
    QCOMPARE(geo.checkPermission().result(), Geolocation::Permission::denied);
    QVERIFY(!geo.isServiceEnabled().result());
    auto future = geo.currentPosition(100);
    // Checked without running the event loop: with no source the future has already failed on
    // return, without using up its 100 ms.
    QVERIFY(future.isFinished());
    QVERIFY_THROWS_EXCEPTION(std::exception, future.waitForFinished());
  }
};

QTEST_GUILESS_MAIN(TestGeolocationNmea)
#include "tst_geolocation_nmea.moc"
