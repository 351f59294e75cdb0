#pragma once

// Input as a person gives it: key presses and clicks sent to the X server through the
// XTest extension, so they reach the window the way a keyboard and mouse do (the
// server's focus, the window manager's view of it, the toolkit's shortcut map), not as
// events posted to a widget. Needs an X server: tests that use it run under
// tests/support/with-xvfb.sh (the XSERVER test option), which starts Xvfb, sets
// QT_QPA_PLATFORM=xcb and, for the "_loaded" twin of a test, keeps every core busy.
//
// Between keys the event loop runs (TestWait), so the application in this process
// takes the events as it would from a person: a slow machine delays them, never
// reorders them.

#include <QPoint>
#include <QString>

class QWidget;
class QWindow;

class XInput {
 public:
  XInput();
  ~XInput();
  XInput(const XInput&) = delete;
  XInput& operator=(const XInput&) = delete;

  // False when there is no X server with XTest (the test should skip or fail).
  bool ok() const { return _display != nullptr; }
  // Whether this run keeps every core busy (the "_loaded" twin of a test).
  static bool underLoad();

  // Makes `window` the X server's input focus and waits until the toolkit agrees.
  bool activate(QWidget* window, int timeoutMs = 10000);

  // A chord such as "ctrl+c", "ctrl+shift+z", "Return", "alt", "space", "F11",
  // "Escape", "Tab", "shift+Tab": pressed and released, then `afterMs` of events.
  void key(const QString& chord, int afterMs = 60);
  // Each character of `text` as its key (shift where the keymap needs it; "\n" is
  // Return, "\t" Tab), `msPerKey` of events after each. A character the keymap lacks
  // (an emoji, any other outside the keyboard's layout) comes from a key given it for
  // that one press.
  void type(const QString& text, int msPerKey = 50);
  // Modifier held down (or released) on its own, as Alt pressed to show the menu bar.
  void hold(const QString& modifier, bool down);

  // A click of `button` (1 left, 3 right) at a point of the screen.
  void clickAt(QPoint global, int button = 1, int afterMs = 120);
  // A click at `local` in `widget` (its centre when null).
  void click(QWidget* widget, QPoint local = QPoint(-1, -1), int button = 1, int afterMs = 120);
  void doubleClick(QWidget* widget, QPoint local = QPoint(-1, -1));
  void moveTo(QPoint global);

  // What the desktop's close button sends: the window manager's request to close
  // `window` (WM_DELETE_WINDOW), then `afterMs` of events.
  void closeWindow(QWidget* window, int afterMs = 120);

  // Runs the event loop until the X server has passed on what was sent so far.
  void settle(int ms = 0);

 private:
  void sendKeysym(unsigned long keysym, bool shift, int afterMs);
  void press(unsigned long keysym, bool down);
  void typeUnmapped(unsigned long keysym, int afterMs);
  struct _XDisplay* _display = nullptr;
};
