/*
 * Derives counts and short display texts from a note's body, time, link count and id.
 */
#include "app/util/note_info_text.h"

#include <QLocale>
#include <QRegularExpression>

#include "app/util/count_texts.h"

int noteWordCount(const QString& body) {
  const QString trimmed = body.trimmed();
  // Splitting an empty text would still give one part, so it must be answered here.
  if (trimmed.isEmpty()) return 0;
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  return int(trimmed.split(blanks).size());
}

// Counts code points, so a surrogate pair is one character.
int noteCharacterCount(const QString& body) { return int(body.toUcs4().size()); }

// Rounds up: 200 words give 1, 201 give 2.
int noteReadingMinutes(int words) { return (words + 199) / 200; }

QString readingTimeText(int minutes) {
  return minutes <= 1 ? QStringLiteral("under a minute") : QStringLiteral("%1 min").arg(minutes);
}

QString infoDateTimeText(const std::optional<QDateTime>& time) {
  if (!time || !time->isValid()) return QStringLiteral("—");
  static const QLocale english(QLocale::English, QLocale::UnitedStates);
  return english.toString(time->toLocalTime(), QStringLiteral("MMM d, yyyy 'at' h:mm AP"));
}

QString linkedFromText(int count) {
  if (count == 0) return QStringLiteral("None · click to open");
  return CountTexts::plural(count, QStringLiteral("note"));
}

QString shortIdText(const QString& noteId) { return u'#' + noteId.right(6); }
