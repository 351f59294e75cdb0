/*
 * Turns the runs of a search into formatted ones, keeping their order and text.
 */
#include "app/widgets/highlight_matches.h"

#include "app/util/note_preview.h"
#include "app/widgets/theme_colors.h"

QList<StyledRun> highlightMatches(const QString& text, const QString& query, const QTextCharFormat& base,
                                  const ThemeColors& colors) {
  // Starts as a copy of `base`, so a match keeps the properties that are not overridden here, such
  // as the font size.
  QTextCharFormat match = base;
  match.setForeground(colors.primary);
  match.setFontWeight(700);
  match.setBackground(withAlpha(colors.primary, 0.16));
  QList<StyledRun> out;
  for (const HighlightRun& run : highlightRuns(text, query)) out.append({run.text, run.match ? match : base});
  return out;
}
