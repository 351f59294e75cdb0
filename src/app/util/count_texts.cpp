/*
 * Turns import counts into sentences for the user; mergeSummary takes its nouns from plural, while
 * packInstallLine joins fixed labels.
 */
#include "app/util/count_texts.h"

#include <QStringList>

namespace CountTexts {

QString plural(qint64 count, const QString& word) {
  // Only exactly 1 drops the "s", and the word must be one that forms its plural that way.
  return QString::number(count) + QLatin1Char(' ') + word + (count == 1 ? QString() : QStringLiteral("s"));
}

QString packInstallLine(const QString& name, qint64 created, qint64 updated, qint64 skipped, qint64 conflicts) {
  QStringList parts;
  const auto add = [&parts](qint64 n, const char* what) {
    // Counts of 0 or less leave no part, so an empty list below means that nothing was counted.
    if (n > 0) parts << QString::number(n) + QLatin1String(what);
  };
  add(created, " new");
  add(updated, " updated");
  add(skipped, " already current");
  add(conflicts, " kept yours");
  if (parts.isEmpty()) return QStringLiteral("Installed ") + name + QLatin1Char('.');
  return name + QStringLiteral(": ") + parts.join(QStringLiteral(", ")) + QLatin1Char('.');
}

QString mergeSummary(qint64 notes, qint64 attachments) {
  return QStringLiteral("Added ") + plural(notes, QStringLiteral("note")) + QStringLiteral(" and ") +
         plural(attachments, QStringLiteral("attachment")) + QStringLiteral(". Nothing was removed.");
}

}  // namespace CountTexts
