#pragma once

#include <QString>

// The lines that report what the server did with an import, from its counts.
namespace CountTexts {

// "1 note", "0 notes", "3 attachments".
QString plural(qint64 count, const QString& word);

// What a pack install or import did: "tools: 3 new, 1 kept yours." with the parts that
// are above 0, in the order new, updated, already current, kept yours; with none,
// "Installed tools.".
QString packInstallLine(const QString& name, qint64 created, qint64 updated, qint64 skipped, qint64 conflicts);

// "Added 2 notes and 1 attachment. Nothing was removed."
QString mergeSummary(qint64 notes, qint64 attachments);

}  // namespace CountTexts
