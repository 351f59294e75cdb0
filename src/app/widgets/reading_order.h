#pragma once

#include <QList>

class QWidget;

// The keyboard's way through a part of the window: the controls that Tab stops at, in
// reading order. A container's parts are read in bands from the top, each band from the
// left, and a control floating over a larger part (a button over the note list) comes
// after that part. Only what a person can see and point at is a stop: shown, enabled, of
// some size, not slid or collapsed out of its parent, not set aside from the pointer, and
// taking focus by Tab.
class ReadingOrder {
 public:
  // The stops under `root`, in order; `extra`, when given and shown, takes its place
  // among them although it is no stop (the control holding the focus by a click).
  static QList<QWidget*> stops(QWidget* root, QWidget* extra = nullptr);
  // Moves the focus from the focused control to the next (or previous) stop under
  // `root`, round from the last to the first; false when `root` has no stop.
  static bool step(QWidget* root, bool forward);
  // Whether `widget` is a stop on its own (its parents not asked).
  static bool isStop(const QWidget* widget);
};
