#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <optional>

#include "app/util/styled_run.h"

class QTextDocument;

// One piece of a diff: op -1 is only in the old text, 0 in both, 1 only in the new text.
struct DiffSegment {
  int op = 0;
  QString text;

  bool operator==(const DiffSegment&) const = default;
  // "(op, text)"
  QString toString() const;
};

size_t qHash(const DiffSegment& segment, size_t seed = 0);

// Concatenating the texts with op <= 0 gives the old text, those with op >= 0 the new one.
QList<DiffSegment> diffSegments(const QString& oldText, const QString& newText);

// The roles of the theme's colour scheme the diff is drawn with.
struct DiffColors {
  QColor onSurface;
  std::optional<QColor> onSurfaceVariant;
  QColor primary;
  QColor error;
};

// The diff as styled text, one run per segment in order.
struct StyledText {
  QList<StyledRun> runs;
  qreal lineHeight = 1.45;

  // Replaces the document's content with the runs.
  void writeTo(QTextDocument* document) const;
};

StyledText diffText(const QList<DiffSegment>& segments, const DiffColors& colors);
