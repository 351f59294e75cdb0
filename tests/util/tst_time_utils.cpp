/*
 * Checks id generation, parsing and formatting of instants, and conversion to local time. Two
 * pieces of process-wide state matter: the local zone, fixed once before the first test, and the
 * clock, which tests replace and cleanup() releases. Parsing is checked twice per row, once
 * against the expected UTC text and once by comparing the converter used for bulk reads with the
 * direct conversion. A separate test walks both yearly clock changes of a zone with daylight
 * saving.
 */
#include <QSet>
#include <QtTest>

#include "app/util/local_time_converter.h"
#include "app/util/time_utils.h"
#include "app/util/ulid.h"
#include "support/fixed_zone.h"

class TestTimeUtils : public QObject {
  Q_OBJECT
 private slots:
  // The expected values below need this zone to be five and a half hours ahead of UTC: 09:00 local
  // is 03:30Z.
  void initTestCase() { useFixedLocalZone(); }
  // Runs after each test function, also after a failed one, so a pinned clock can't leak into the
  // next test.
  void cleanup() { setClockForTesting({}); }

  void ulidShape() {
    const QString alphabet = QString::fromLatin1(Ulid::kAlphabet);
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
      const QString id = Ulid::generate();
      QCOMPARE(id.size(), 26);
      for (QChar c : id) QVERIFY2(alphabet.contains(c), qPrintable(id));
      seen.insert(id);
    }
    // A set drops duplicates, so 200 entries mean that no id was repeated.
    QCOMPARE(seen.size(), 200);
  }

  void ulidTimePart() {
    std::array<std::uint8_t, 10> zeros{};
    std::array<std::uint8_t, 10> ones;
    ones.fill(0xff);
    QCOMPARE(Ulid::encode(0, zeros), QString(26, u'0'));
    // Ten digits of five bits hold 50 bits, but the time has 48, so the first digit carries only
    // three and can't exceed 7. The other 25 digits reach Z, the highest value, 31.
    QCOMPARE(Ulid::encode((1ULL << 48) - 1, ones), QStringLiteral("7ZZZZZZZZZZZZZZZZZZZZZZZZZ"));
    // 0x80 in the first random byte is the top bit of the first random digit.
    std::array<std::uint8_t, 10> top{};
    top[0] = 0x80;
    // mid(9) keeps the last time digit, 1, and the sixteen random digits. The top bit of a
    // five-bit digit is worth 16, which the alphabet writes as G.
    QCOMPARE(Ulid::encode(1, top).mid(9), QStringLiteral("1G000000000000000"));

    const QDateTime pinned = QDateTime::fromMSecsSinceEpoch(1735787045006LL, Qt::UTC);
    // With the clock held still, both ids get the same ten time digits, so only the random part
    // can tell them apart.
    setClockForTesting([pinned] { return pinned; });
    const QString a = Ulid::generate();
    const QString b = Ulid::generate();
    // The random bytes passed to encode() don't matter here, because only the time digits are
    // compared.
    QCOMPARE(a.left(10), Ulid::encode(1735787045006ULL, zeros).left(10));
    QCOMPARE(a.left(10), b.left(10));
    QVERIFY(a.mid(10) != b.mid(10));
  }

  void nowIsoFormat() {
    setClockForTesting([] { return QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 0), Qt::UTC); });
    QCOMPARE(nowIso(), QStringLiteral("2025-01-02T03:04:05.000Z"));
    // A local clock reading is written in UTC.
    setClockForTesting([] { return QDateTime(QDate(2025, 1, 2), QTime(9, 0, 0, 7), Qt::LocalTime); });
    QCOMPARE(nowIso(), QStringLiteral("2025-01-02T03:30:00.007Z"));
    setClockForTesting({});
    // The real clock is back, so only the shape of the text can be checked: three fraction digits
    // and a Z.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                .match(nowIso())
                .hasMatch());
  }

  void parseInstant_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utc");  // empty: none
    QTest::newRow("utc ms") << "2025-01-02T03:04:05.006Z" << "2025-01-02T03:04:05.006Z";
    QTest::newRow("lower z and t") << "2025-01-02t03:04:05z" << "2025-01-02T03:04:05.000Z";
    QTest::newRow("blank separator") << "2025-01-02 03:04:05Z" << "2025-01-02T03:04:05.000Z";
    QTest::newRow("no seconds") << "2025-01-02T03:04Z" << "2025-01-02T03:04:00.000Z";
    QTest::newRow("micros dropped") << "2025-01-02T03:04:05.123456Z" << "2025-01-02T03:04:05.123Z";
    QTest::newRow("one fraction digit") << "2025-01-02T03:04:05.5Z" << "2025-01-02T03:04:05.500Z";
    QTest::newRow("offset") << "2025-01-02T03:04:05+02:00" << "2025-01-02T01:04:05.000Z";
    // A negative offset is added to reach UTC: 03:04:05 plus 1:30 is 04:34:05.
    QTest::newRow("offset compact") << "2025-01-02T03:04:05-0130" << "2025-01-02T04:34:05.000Z";
    QTest::newRow("offset hours") << "2025-01-02T00:30:00+01" << "2025-01-01T23:30:00.000Z";
    QTest::newRow("local time") << "2025-01-02T09:00:00" << "2025-01-02T03:30:00.000Z";
    QTest::newRow("local blank") << "2025-01-02 09:00" << "2025-01-02T03:30:00.000Z";
    // Midnight in the fixed zone falls at 18:30 UTC on the day before.
    QTest::newRow("date alone is local midnight") << "2025-01-02" << "2025-01-01T18:30:00.000Z";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("word") << "tomorrow" << "";
    QTest::newRow("bad month") << "2025-13-02" << "";
    QTest::newRow("bad day") << "2025-02-30" << "";
    QTest::newRow("bad hour") << "2025-01-02T24:00:00Z" << "";
    QTest::newRow("dangling T") << "2025-01-02T" << "";
    QTest::newRow("dangling fraction") << "2025-01-02T03:04:05.Z" << "";
    QTest::newRow("trailing junk") << "2025-01-02T03:04:05Zx" << "";
    // An hour offset needs two digits; "+2" rejects the whole text instead of being read as +02.
    QTest::newRow("bad offset") << "2025-01-02T03:04:05+2" << "";
    // The stored form, which bulk reads take a shorter way.
    QTest::newRow("stored leap day") << "2024-02-29T23:59:59.999Z" << "2024-02-29T23:59:59.999Z";
    // A century is a leap year only when 400 divides it, so 2000 has a 29 February and 2100,
    // below, has none.
    QTest::newRow("stored leap century") << "2000-02-29T00:00:00.000Z" << "2000-02-29T00:00:00.000Z";
    // One millisecond before the epoch is a negative count, which must not be rounded towards zero
    // or taken as a failure.
    QTest::newRow("stored before the epoch") << "1969-12-31T23:59:59.999Z" << "1969-12-31T23:59:59.999Z";
    QTest::newRow("stored first year") << "0001-01-01T00:00:00.000Z" << "0001-01-01T00:00:00.000Z";
    QTest::newRow("stored last day") << "9999-12-31T23:59:59.999Z" << "9999-12-31T23:59:59.999Z";
    QTest::newRow("stored March 1st") << "2023-03-01T12:00:00.000Z" << "2023-03-01T12:00:00.000Z";
    QTest::newRow("stored no leap day") << "2023-02-29T00:00:00.000Z" << "";
    QTest::newRow("stored no leap century") << "2100-02-29T00:00:00.000Z" << "";
    QTest::newRow("stored year zero") << "0000-06-01T00:00:00.000Z" << "";
    QTest::newRow("stored month zero") << "2025-00-10T00:00:00.000Z" << "";
    QTest::newRow("stored day 31 of a short month") << "2025-04-31T00:00:00.000Z" << "";
    QTest::newRow("stored minute 60") << "2025-01-02T03:60:05.006Z" << "";
    // "-4" fills the two characters of the minute field, so a reader that accepts signed numbers
    // would let it through.
    QTest::newRow("stored sign in a field") << "2025-01-02T03:-4:05.006Z" << "";
  }
  void parseInstant() {
    QFETCH(QString, text);
    QFETCH(QString, utc);
    // The leading :: is required: inside the class the plain name finds the test slot, not the
    // function under test.
    const auto parsed = ::parseInstant(text);
    if (utc.isEmpty()) {
      QVERIFY(!parsed);
    } else {
      QVERIFY(parsed);
      QCOMPARE(parsed->timeSpec(), Qt::UTC);
      QCOMPARE(isoFromInstant(*parsed), utc);
    }
    // A bulk read's converter gives what the system gives.
    LocalTimeConverter converter;
    const auto local = parseLocalInstant(text, converter);
    const auto exact = parseLocalInstant(text);
    // Both must agree on failure too, and the values may be read only once both are known to
    // exist.
    QCOMPARE(local.has_value(), exact.has_value());
    if (local) {
      QCOMPARE(*local, *exact);
      // QDateTime equality compares instants, so a wrong offset for the right instant would pass
      // the line above.
      QCOMPARE(local->offsetFromUtc(), exact->offsetFromUtc());
    }
  }

  void parseInstantNone() { QVERIFY(!::parseInstant(std::nullopt)); }

  // Across both changes of a zone with daylight saving, the day-by-day converter gives the
  // wall-clock time that the system gives.
  void localConverterAcrossDaylightSaving() {
    // A POSIX rule: one hour ahead of UTC in winter and two in summer, changing on the last
    // Sundays of March and October.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    LocalTimeConverter converter;
    // Each start is the Saturday before a change, so three days of quarter hours cover the day
    // before, the change and the day after. One converter serves both periods and must not carry
    // an offset from one into the other.
    for (const QDate day : {QDate(2025, 3, 29), QDate(2025, 10, 25)}) {
      const QDateTime start(day, QTime(0, 0), Qt::UTC);
      for (int quarter = 0; quarter < 3 * 24 * 4; ++quarter) {
        const QDateTime instant = start.addSecs(quarter * 900 + 7);
        const QDateTime expected = instant.toLocalTime();
        const QDateTime local = converter.toLocal(instant);
        // This proves only that the instant is kept; the date and time checks below prove the wall
        // clock.
        QCOMPARE(local, instant);
        QCOMPARE(local.date(), expected.date());
        QCOMPARE(local.time(), expected.time());
        QCOMPARE(LocalTimeConverter::toLocalExact(instant).time(), expected.time());
      }
    }
    const auto parsed = parseLocalInstant(QStringLiteral("2025-07-01T10:00:00Z"));
    QCOMPARE(parsed->time(), QTime(12, 0));
    QCOMPARE(parsed->offsetFromUtc(), 7200);
    // TZ belongs to the process, so the fixed zone is put back for the tests that run after this
    // one.
    useFixedLocalZone();
  }

  void relativeDate_data() {
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("expected");
    // The LL suffix makes the cell match the qint64 column; Qt Test checks the type of a cell when
    // the row is filled.
    QTest::newRow("now") << 0LL << "just now";
    QTest::newRow("59 s") << 59LL << "just now";
    QTest::newRow("5 min") << 300LL << "5m ago";
    // Units are cut, not rounded: 3599 seconds is 59 full minutes, and a further second makes it
    // an hour.
    QTest::newRow("59 min 59 s") << 3599LL << "59m ago";
    QTest::newRow("60 min") << 3600LL << "1h ago";
    QTest::newRow("23 h 59 min") << (23 * 3600LL + 59 * 60) << "23h ago";
    QTest::newRow("29 days") << 29 * 86400LL << "29d ago";
    // From 30 days on the date replaces the count; thirty days before 2 January 2025 is 3 December
    // 2024.
    QTest::newRow("30 days") << 30 * 86400LL << "Dec 3, 2024";
    // An instant ahead of now gets the date, not "just now" or a negative count.
    QTest::newRow("future minute") << -60LL << "Jan 2, 2025";
  }
  void relativeDate() {
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, expected);
    const QDateTime now(QDate(2025, 1, 2), QTime(12, 0), Qt::LocalTime);
    QCOMPARE(::relativeDate(now.addSecs(-secondsAgo), now), expected);
    QCOMPARE(::relativeDate(std::nullopt, now), QString());
  }

  void absoluteDate() {
    QCOMPARE(::absoluteDate(QDateTime(QDate(2025, 1, 2), QTime(15, 4), Qt::LocalTime)),
             QStringLiteral("Jan 2, 2025 3:04 PM"));
    // On the twelve-hour clock the hour after midnight is written as 12, not 0.
    QCOMPARE(::absoluteDate(QDateTime(QDate(2025, 11, 20), QTime(0, 30), Qt::LocalTime)),
             QStringLiteral("Nov 20, 2025 12:30 AM"));
  }
};

QTEST_GUILESS_MAIN(TestTimeUtils)
#include "tst_time_utils.moc"
