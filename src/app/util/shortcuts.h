#pragma once

#include <QKeySequence>
#include <QString>
#include <Qt>

class QKeyEvent;

// A key activator: one key with the modifiers it needs. The command key of the
// desktop bindings is Ctrl; Meta must not be held (the desktop stand-in for "Control
// not held"). Num lock and the keypad flag are ignored, and key repeats fire again.
struct KeyActivator {
  Qt::Key key = Qt::Key_unknown;
  bool command = false;
  bool alt = false;
  bool shift = false;

  bool accepts(const QKeyEvent& event) const;
  QKeySequence sequence() const;
  // The keys as the user reads them, such as "Ctrl+Alt+T".
  QString text() const;
};

struct ActivatorModifiers {
  bool alt = false;
  bool shift = false;
};

// Every command-key binding of the window: desktopActivator(Qt::Key_T, {.alt = true}).
KeyActivator desktopActivator(Qt::Key key, ActivatorModifiers modifiers = {});
// Escape and forward Delete: the key with no modifier held.
KeyActivator plainActivator(Qt::Key key);
