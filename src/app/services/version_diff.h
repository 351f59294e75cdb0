#pragma once

#include <QColor>
#include <QFuture>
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

// How long the diff may look for the finest answer before it settles for a coarser one
// (still correct).
struct DiffLimits {
  double timeoutSeconds = 1.0;  // 0: no limit
  // Above 0: instead of the real clock, one that moves this much at every reading, so a
  // limit ends at the same point of the work on every machine.
  int clockStepMs = 0;
};

// Concatenating the texts with op <= 0 gives the old text, those with op >= 0 the new one.
// Waits for the diff thread; a screen uses diffSegmentsInBackground.
QList<DiffSegment> diffSegments(const QString& oldText, const QString& newText, const DiffLimits& limits = {});
// The same diff made on the diff thread; the future resolves there.
QFuture<QList<DiffSegment>> diffSegmentsInBackground(const QString& oldText, const QString& newText,
                                                     const DiffLimits& limits = {});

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
