#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The texts of the "Note info" card.

// 0 for a blank body; otherwise the pieces of the trimmed body between runs of blanks.
int noteWordCount(const QString& body);
// Unicode code points of the whole body.
int noteCharacterCount(const QString& body);
// Words at 200 a minute, rounded up.
int noteReadingMinutes(int words);
// "under a minute" up to one minute, else "3 min".
QString readingTimeText(int minutes);
// "Mar 3, 2025 at 2:05 PM" in local time, English month names; "—" for none.
QString infoDateTimeText(const std::optional<QDateTime>& time);
// "None · click to open", "1 note", "4 notes".
QString linkedFromText(int count);
// "#" and the last six characters of the id.
QString shortIdText(const QString& noteId);
