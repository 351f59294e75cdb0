#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class QAbstractItemView;

// The ring round the control that holds the keyboard, drawn in the theme's accent over
// the window (only the ring's own pixels: it covers nothing and takes no input). It
// shows once the keyboard has moved the focus (Tab, Shift+Tab) and for every control
// the focus goes to after that, until a mouse press; in a list it rings the current
// row. One per window, made on first use by the watcher `FocusRing::install` sets up.
class FocusRing : public QWidget {
  Q_OBJECT
 public:
  // Once per process: watches focus and mouse presses application-wide.
  static void install();
  // The ring of `window`, if one was made.
  static FocusRing* of(const QWidget* window);
  // Whether the keyboard moved the focus since the last mouse press.
  static bool keyboardMode();

  // What the ring goes round now (null when hidden) and where, in window coordinates.
  QWidget* target() const { return _target; }
  QRect ringRect() const { return _ring; }
  // Follows the focus widget again (after a move, a scroll, a new current row).
  void follow();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  explicit FocusRing(QWidget* window);
  void setTarget(QWidget* target);
  QRect targetRect() const;
  double radius() const;

  QPointer<QWidget> _target;
  QRect _ring;
  QMetaObject::Connection _current, _scroll;
  bool _pending = false;
  friend class FocusRingWatcher;
};
