/*
 * Converts between stored UTC texts and date-times, supplies the current time and words times for
 * display. parseInstant() first offers a text to storedInstantMs(), which does integer arithmetic
 * on the one fixed 24-character form, and otherwise walks through the fields with `pos` as its
 * cursor. The parseLocalInstant() overload with a converter takes the same short cut but hands the
 * milliseconds straight to the converter. The pinned clock is a single process-wide function that
 * currentUtc() consults on each call.
 */
#include "app/util/time_utils.h"

#include <QLocale>

#include "app/util/local_time_converter.h"

namespace {

// A static inside the function is built on first use, so the clock can be asked for while other
// globals are still being initialised.
std::function<QDateTime()>& pinnedClock() {
  static std::function<QDateTime()> clock;
  return clock;
}

// Reads `count` decimal digits at `pos`; -1 when any is missing.
int readDigits(const QString& text, qsizetype pos, int count) {
  // Callers may pass a position at or past the end and get -1 instead of reading out of range.
  if (pos + count > text.size()) return -1;
  int value = 0;
  for (int i = 0; i < count; ++i) {
    const QChar c = text.at(pos + i);
    // Only ASCII digits pass. QChar::isDigit() would also accept digits of other scripts, for
    // which subtracting '0' gives no digit value.
    if (c < u'0' || c > u'9') return -1;
    value = value * 10 + (c.unicode() - u'0');
  }
  return value;
}

bool isDigitAt(const QString& text, qsizetype pos) {
  return pos < text.size() && text.at(pos) >= u'0' && text.at(pos) <= u'9';
}

// The stored form "YYYY-MM-DDTHH:MM:SS.sssZ" (isoFromInstant's) as milliseconds since the
// epoch, worked out without building dates and times: a bulk read parses two a row. None for
// any other text, which takes the general way.
std::optional<qint64> storedInstantMs(const QString& text) {
  // The length test has to come first: it makes the fixed positions up to 23 valid to read.
  if (text.size() != 24 || text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u'T' || text.at(13) != u':' ||
      text.at(16) != u':' || text.at(19) != u'.' || text.at(23) != u'Z')
    return std::nullopt;
  const int year = readDigits(text, 0, 4);
  const int month = readDigits(text, 5, 2);
  const int day = readDigits(text, 8, 2);
  const int hour = readDigits(text, 11, 2);
  const int minute = readDigits(text, 14, 2);
  const int second = readDigits(text, 17, 2);
  const int msec = readDigits(text, 20, 3);
  // The lower bounds also catch the -1 that readDigits() returns for a field with a non-digit.
  if (year < 1 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59 || msec < 0)
    return std::nullopt;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day > kMonthDays[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
  // Days since 1970-01-01 of the proleptic Gregorian date (years counted from March).
  const qint64 y = year - (month <= 2 ? 1 : 0);
  // Counting from March puts the leap day last, so (153 * m + 2) / 5 gives the days before month m
  // without a leap test. For 2025-01-02, y is 2024, era 5, yearOfEra 24, dayOfYear 306 + 1 = 307
  // and dayOfEra 9073, so days is 730485 + 9073 - 719468 = 20090.
  const qint64 era = y / 400;
  const qint64 yearOfEra = y - era * 400;
  const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const qint64 days = era * 146097 + dayOfEra - 719468;
  return days * 86400000 + ((hour * 60 + minute) * 60 + second) * qint64(1000) + msec;
}

const QLocale& englishUs() {
  static const QLocale locale(QLocale::English, QLocale::UnitedStates);
  return locale;
}

// Uses the date in the time's own zone, so a caller wanting the local date passes a local time.
// The fixed locale keeps month names independent of the system language.
QString mediumDate(const QDateTime& time) {
  return englishUs().toString(time.date(), QStringLiteral("MMM d, yyyy"));
}

}  // namespace

void setClockForTesting(std::function<QDateTime()> clock) { pinnedClock() = std::move(clock); }

QDateTime currentUtc() {
  const auto& clock = pinnedClock();
  return clock ? clock().toUTC() : QDateTime::currentDateTimeUtc();
}

QString nowIso() { return isoFromInstant(currentUtc()); }

QString isoFromInstant(const QDateTime& instant) {
  // QDateTime keeps milliseconds only, so nothing finer can leak into the text.
  return instant.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

std::optional<QDateTime> parseInstant(const std::optional<QString>& maybeText) {
  if (!maybeText || maybeText->isEmpty()) return std::nullopt;
  const QString& text = *maybeText;
  if (const auto ms = storedInstantMs(text)) return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
  // Date: YYYY-MM-DD.
  const int year = readDigits(text, 0, 4);
  // The length is tested before at(4) and at(7), because readDigits() has vouched for only four
  // characters.
  if (year < 0 || text.size() < 10 || text.at(4) != u'-' || text.at(7) != u'-') return std::nullopt;
  const int month = readDigits(text, 5, 2);
  const int day = readDigits(text, 8, 2);
  const QDate date(year, month, day);
  if (month < 0 || day < 0 || !date.isValid()) return std::nullopt;
  qsizetype pos = 10;
  // A bare date is local midnight, so its UTC date can differ: two hours ahead of UTC, 2025-01-02
  // becomes 2025-01-01T22:00Z.
  if (pos == text.size()) return QDateTime(date, QTime(0, 0), Qt::LocalTime).toUTC();

  // Time: (T|t|blank) HH:MM[:SS[.fraction]].
  const QChar sep = text.at(pos);
  if (sep != u'T' && sep != u't' && sep != u' ') return std::nullopt;
  ++pos;
  const int hour = readDigits(text, pos, 2);
  if (hour < 0 || pos + 2 >= text.size() || text.at(pos + 2) != u':') return std::nullopt;
  const int minute = readDigits(text, pos + 3, 2);
  if (minute < 0) return std::nullopt;
  pos += 5;
  int second = 0;
  int msec = 0;
  if (pos < text.size() && text.at(pos) == u':') {
    second = readDigits(text, pos + 1, 2);
    if (second < 0) return std::nullopt;
    pos += 3;
    if (pos < text.size() && (text.at(pos) == u'.' || text.at(pos) == u',')) {
      ++pos;
      // A fraction mark needs at least one digit after it, so "12:00:00." is refused.
      if (!isDigitAt(text, pos)) return std::nullopt;
      int digits = 0;
      while (isDigitAt(text, pos)) {
        // Digits below the millisecond are read and dropped.
        if (digits < 3) msec = msec * 10 + (text.at(pos).unicode() - u'0');
        ++digits;
        ++pos;
      }
      // Pads a short fraction to milliseconds: ".5" leaves msec at 5 after one digit, and two more
      // rounds make it 500.
      for (; digits < 3; ++digits) msec *= 10;
    }
  }
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const QTime time(hour, minute, second, msec);

  // Zone: none (local), Z, or +HH[:MM] / -HH[MM].
  if (pos == text.size()) return QDateTime(date, time, Qt::LocalTime).toUTC();
  const QChar zone = text.at(pos);
  if ((zone == u'Z' || zone == u'z') && pos + 1 == text.size()) return QDateTime(date, time, Qt::UTC);
  if (zone != u'+' && zone != u'-') return std::nullopt;
  ++pos;
  const int offsetHours = readDigits(text, pos, 2);
  if (offsetHours < 0 || offsetHours > 23) return std::nullopt;
  pos += 2;
  int offsetMinutes = 0;
  if (pos < text.size()) {
    // The colon is optional, so "+02:30" and "+0230" both give 30 minutes. "+02" skips this block,
    // and "+02:" fails because the minutes are missing.
    if (text.at(pos) == u':') ++pos;
    offsetMinutes = readDigits(text, pos, 2);
    if (offsetMinutes < 0 || offsetMinutes > 59 || pos + 2 != text.size()) return std::nullopt;
  }
  const int offsetSeconds = (zone == u'-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
  // The offset is how far the written time is ahead of UTC, so it is subtracted: 12:00+02:00 has
  // 7200 seconds and becomes 10:00 UTC.
  return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

std::optional<QDateTime> parseLocalInstant(const std::optional<QString>& text) {
  const auto instant = parseInstant(text);
  if (instant) return LocalTimeConverter::toLocalExact(*instant);
  return std::nullopt;
}

std::optional<QDateTime> parseLocalInstant(const std::optional<QString>& text, LocalTimeConverter& converter) {
  // A text in the stored form reaches the converter without a QDateTime being built from it first.
  if (const auto ms = text ? storedInstantMs(*text) : std::nullopt) return converter.toLocal(*ms);
  const auto instant = parseInstant(text);
  if (instant) return converter.toLocal(*instant);
  return std::nullopt;
}

QString relativeDate(const std::optional<QDateTime>& time, const QDateTime& now) {
  if (!time || !time->isValid()) return QString();
  const qint64 elapsedMs = time->msecsTo(now);
  // A future time gives a negative difference and drops through to the date. The divisions round
  // down: 59999 ms is still "just now", and 5400 seconds give "1h ago".
  if (elapsedMs >= 0) {
    const qint64 seconds = elapsedMs / 1000;
    if (seconds < 60) return QStringLiteral("just now");
    if (seconds < 3600) return QString::number(seconds / 60) + QStringLiteral("m ago");
    if (seconds < 86400) return QString::number(seconds / 3600) + QStringLiteral("h ago");
    if (seconds < 30 * 86400) return QString::number(seconds / 86400) + QStringLiteral("d ago");
  }
  return mediumDate(*time);
}

QString absoluteDate(const QDateTime& time) {
  return mediumDate(time) + u' ' + englishUs().toString(time.time(), QStringLiteral("h:mm AP"));
}
