#pragma once

#include <QList>
#include <QString>

// Plain-text previews of note bodies and the cutting of a text at search matches.

// Every line after the title line (the first line not blank once trimmed).
QString bodyAfterTitle(const QString& body);

// One line of plain text from Markdown, at most maxLen UTF-16 units plus "…".
QString markdownSnippet(const QString& markdown, int maxLen = 140);

struct HighlightRun {
  QString text;
  bool match = false;
  bool operator==(const HighlightRun& o) const { return text == o.text && match == o.match; }
};

// The text cut into base and match runs at each case-insensitive, non-overlapping
// occurrence of the trimmed query; the last run is a base run, possibly empty.
QList<HighlightRun> highlightRuns(const QString& text, const QString& query);
