#pragma once

#include <QList>
#include <QString>
#include <QTextCharFormat>

#include "app/util/styled_run.h"

struct ThemeColors;

// A text cut at search matches, each run with its character format: matches in the
// primary colour, bold, on the primary colour at 16 %.
QList<StyledRun> highlightMatches(const QString& text, const QString& query, const QTextCharFormat& base,
                                  const ThemeColors& colors);
