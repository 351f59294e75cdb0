/*
 * Plays a person's keyboard and mouse against this process's own windows, over an X connection
 * kept beside the toolkit's. Names and characters become keysyms, keysyms become keycodes of the
 * server's keymap, and faked events for those go to the server, which hands them back to the
 * application as real input. The public senders end by syncing with the server and running the
 * event loop, so one input is taken before the next is sent. Keys go where the server's focus is,
 * so activate() comes before typing. Without a usable connection the senders do nothing.
 */
#include "support/x_input.h"

#include <QApplication>
#include <QHash>
#include <QWidget>
#include <QWindow>

#include "support/test_wait.h"

namespace {
// Whether a key release from the window system has reached the application.
struct KeyReleaseSeen : QObject {
  KeyReleaseSeen() { qApp->installEventFilter(this); }
  ~KeyReleaseSeen() override { qApp->removeEventFilter(this); }
  // Returns false whatever the event is, so watching takes nothing away from the widget that gets
  // the key.
  bool eventFilter(QObject*, QEvent* event) override {
    // Only a release that came from the window system is spontaneous; one that code posts or sends
    // does not count.
    if (event->type() == QEvent::KeyRelease && event->spontaneous()) seen = true;
    return false;
  }
  bool seen = false;
};
}  // namespace

// Last: Xlib's macros (KeyPress, None, Bool, …) clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {
// Tries the name table, then F1 to F12 ("F11" is XK_F1 + 10), then a single character, then Xlib's
// own names. A single character is lowered, so "C" in a chord is the plain c key and adds no
// Shift. A name that Xlib does not know gives NoSymbol, which is 0.
unsigned long keysymOf(const QString& name) {
  static const QHash<QString, unsigned long> named = {
      {"ctrl", XK_Control_L}, {"control", XK_Control_L}, {"shift", XK_Shift_L}, {"alt", XK_Alt_L},
      {"meta", XK_Super_L},   {"super", XK_Super_L},     {"space", XK_space},   {"return", XK_Return},
      {"enter", XK_Return},   {"escape", XK_Escape},     {"esc", XK_Escape},    {"tab", XK_Tab},
      {"backspace", XK_BackSpace}, {"delete", XK_Delete}, {"up", XK_Up},        {"down", XK_Down},
      {"left", XK_Left},      {"right", XK_Right},       {"home", XK_Home},     {"end", XK_End},
      {"pageup", XK_Page_Up}, {"pagedown", XK_Page_Down}, {"comma", XK_comma},  {"backslash", XK_backslash},
      {"period", XK_period},  {"minus", XK_minus},       {"plus", XK_plus}};
  const QString lower = name.toLower();
  if (auto it = named.constFind(lower); it != named.constEnd()) return *it;
  if (lower.size() >= 2 && lower[0] == 'f') {
    bool isNumber = false;
    const int n = lower.mid(1).toInt(&isNumber);
    if (isNumber && n >= 1 && n <= 12) return XK_F1 + unsigned(n - 1);
  }
  if (name.size() == 1) return name[0].toLower().unicode();
  return XStringToKeysym(name.toLatin1().constData());
}

bool isModifier(unsigned long keysym) {
  return keysym == XK_Control_L || keysym == XK_Shift_L || keysym == XK_Alt_L || keysym == XK_Super_L;
}
}  // namespace

XInput::XInput() {
  Display* d = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  // A server without XTest counts as no server: the connection is closed again, so a non-null
  // _display means that events can be faked.
  if (d && !XTestQueryExtension(d, &event, &error, &major, &minor)) {
    XCloseDisplay(d);
    d = nullptr;
  }
  _display = d;
}

XInput::~XInput() {
  if (_display) XCloseDisplay(_display);
}

bool XInput::underLoad() { return qEnvironmentVariableIntValue("CORVEL_TEST_BUSY") > 0; }

void XInput::settle(int ms) {
  if (!_display) return;
  // The sync comes first: once the server has handled the requests, the event loop has their
  // events to take.
  XSync(_display, False);
  TestWait::run(ms);
}

bool XInput::activate(QWidget* window, int timeoutMs) {
  if (!_display || !window) return false;
  window->show();
  window->raise();
  window->activateWindow();
  QWindow* handle = window->windowHandle();
  if (!handle) return false;
  // Without a window manager nobody hands the focus over: set it as one would.
  XSetInputFocus(_display, Window(handle->winId()), RevertToParent, CurrentTime);
  XSync(_display, False);
  // The focus change reaches the toolkit as an event, so the loop has to run before it shows. The
  // comparison is with the top-level window, since `window` may be a widget inside one.
  return TestWait::until([&] { return QApplication::activeWindow() == window->window(); }, timeoutMs);
}

// Needs an open _display, which the callers check. The last argument of the XTest call is a delay,
// so CurrentTime (0) means at once.
void XInput::press(unsigned long keysym, bool down) {
  const KeyCode code = XKeysymToKeycode(_display, keysym);
  if (code == 0) {
    qWarning("x input: no key for keysym 0x%lx", keysym);
    return;
  }
  XTestFakeKeyEvent(_display, code, down ? True : False, CurrentTime);
}

void XInput::sendKeysym(unsigned long keysym, bool shift, int afterMs) {
  if (!_display) return;
  if (shift) press(XK_Shift_L, true);
  press(keysym, true);
  press(keysym, false);
  if (shift) press(XK_Shift_L, false);
  settle(afterMs);
}

// The modifier stays down in the server, for later keys and clicks too, until a second call with
// `down` false.
void XInput::hold(const QString& modifier, bool down) {
  if (!_display) return;
  press(keysymOf(modifier), down);
  settle(20);
}

void XInput::key(const QString& chord, int afterMs) {
  if (!_display) return;
  const QStringList parts = chord.split('+', Qt::SkipEmptyParts);
  QList<unsigned long> mods;
  unsigned long main = 0;
  for (const QString& part : parts) {
    const unsigned long sym = keysymOf(part);
    // A modifier in the last place is the main key: "alt" alone is pressed and released, while
    // "ctrl+shift+z" holds Control and Shift around z and lets go of Shift first.
    if (isModifier(sym) && &part != &parts.last()) {
      mods << sym;
    } else {
      main = sym;
    }
  }
  for (unsigned long m : mods) press(m, true);
  if (main) {
    press(main, true);
    press(main, false);
  }
  for (auto it = mods.crbegin(); it != mods.crend(); ++it) press(*it, false);
  settle(afterMs);
}

void XInput::type(const QString& text, int msPerKey) {
  if (!_display) return;
  for (const char32_t c : text.toUcs4()) {
    if (c == '\n') {
      sendKeysym(XK_Return, false, msPerKey);
      continue;
    }
    if (c == '\t') {
      sendKeysym(XK_Tab, false, msPerKey);
      continue;
    }
    // A Latin-1 character is its own keysym; others carry the Unicode flag, so U+20AC becomes
    // 0x010020AC.
    const unsigned long sym = c < 0x100 ? c : 0x01000000 | c;
    if (XKeysymToKeycode(_display, sym) == 0) {
      typeUnmapped(sym, msPerKey);
      continue;
    }
    const KeyCode code = XKeysymToKeycode(_display, sym);
    // The keymap's first level has the unshifted symbol; anything else needs Shift.
    const bool shift = XkbKeycodeToKeysym(_display, code, 0, 0) != sym;
    sendKeysym(sym, shift, msPerKey);
  }
}

// Finds a spare key, maps it, presses it, waits until the application has seen the release, and
// empties the key again so that the next such character can use it.
void XInput::typeUnmapped(unsigned long keysym, int afterMs) {
  // A key of the keymap that has no symbol takes this one for one press, as a tool that
  // types any character does.
  int first = 0, last = 0;
  XDisplayKeycodes(_display, &first, &last);
  int perCode = 0;
  KeySym* map = XGetKeyboardMapping(_display, KeyCode(first), last - first + 1, &perCode);
  int spare = 0;
  for (int code = last; map && code >= first && !spare; --code) {
    bool empty = true;
    // The map is one flat array with perCode symbols for each key: with first 8 and perCode 7, key
    // 10 has entries 14 to 20.
    for (int i = 0; i < perCode && empty; ++i) empty = map[(code - first) * perCode + i] == NoSymbol;
    if (empty) spare = code;
  }
  if (map) XFree(map);
  if (!spare) {
    qWarning("x input: no spare key for keysym 0x%lx", keysym);
    return;
  }
  // The same symbol with and without Shift.
  KeySym both[2] = {keysym, keysym};
  XChangeKeyboardMapping(_display, spare, 2, both, 1);
  XSync(_display, False);
  XTestFakeKeyEvent(_display, unsigned(spare), True, CurrentTime);
  XTestFakeKeyEvent(_display, unsigned(spare), False, CurrentTime);
  // The toolkit reads the new map when it takes the key: the key keeps it until then.
  KeyReleaseSeen released;
  XSync(_display, False);
  if (!TestWait::until([&] { return released.seen; }, 5000)) qWarning("x input: keysym 0x%lx not taken", keysym);
  // Done after a timeout as well, so the borrowed key does not keep the symbol.
  KeySym none[2] = {NoSymbol, NoSymbol};
  XChangeKeyboardMapping(_display, spare, 2, none, 1);
  settle(afterMs);
}

void XInput::moveTo(QPoint global) {
  if (!_display) return;
  XTestFakeMotionEvent(_display, -1, global.x(), global.y(), CurrentTime);
  settle(20);
}

void XInput::clickAt(QPoint global, int button, int afterMs) {
  if (!_display) return;
  // A faked button press carries no position and lands where the pointer is, so the pointer moves
  // first.
  moveTo(global);
  XTestFakeButtonEvent(_display, unsigned(button), True, CurrentTime);
  XTestFakeButtonEvent(_display, unsigned(button), False, CurrentTime);
  settle(afterMs);
}

void XInput::click(QWidget* widget, QPoint local, int button, int afterMs) {
  if (!widget) return;
  if (local == QPoint(-1, -1)) local = widget->rect().center();
  clickAt(widget->mapToGlobal(local), button, afterMs);
}

void XInput::doubleClick(QWidget* widget, QPoint local) {
  if (!_display || !widget) return;
  if (local == QPoint(-1, -1)) local = widget->rect().center();
  moveTo(widget->mapToGlobal(local));
  // Both clicks go out with no event loop between them, which keeps them close enough to count as
  // a double click.
  for (int i = 0; i < 2; ++i) {
    XTestFakeButtonEvent(_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(_display, 1, False, CurrentTime);
  }
  settle(120);
}

void XInput::closeWindow(QWidget* window, int afterMs) {
  if (!_display || !window) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = Window(window->window()->winId());
  e.xclient.message_type = XInternAtom(_display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(_display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server sends the message to the client that created the window,
  // here the toolkit's connection.
  XSendEvent(_display, e.xclient.window, False, NoEventMask, &e);
  XFlush(_display);
  settle(afterMs);
}
