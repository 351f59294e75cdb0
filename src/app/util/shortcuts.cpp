/*
 * Tests a key press against one key with an exact set of modifiers, and turns the same fields into
 * a QKeySequence and its native text, so the keys shown and the keys accepted come from one value.
 */
#include "app/util/shortcuts.h"

#include <QKeyEvent>

bool KeyActivator::accepts(const QKeyEvent& event) const {
  if (event.key() != key) return false;
  const Qt::KeyboardModifiers held =
      event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
  // An extra modifier fails as surely as a missing one: with only command set, Ctrl+Shift+T is
  // refused.
  return held.testFlag(Qt::ControlModifier) == command && held.testFlag(Qt::AltModifier) == alt &&
         held.testFlag(Qt::ShiftModifier) == shift && !held.testFlag(Qt::MetaModifier);
}

QKeySequence KeyActivator::sequence() const {
  Qt::KeyboardModifiers mods;
  if (command) mods |= Qt::ControlModifier;
  if (alt) mods |= Qt::AltModifier;
  if (shift) mods |= Qt::ShiftModifier;
  return QKeySequence(QKeyCombination(mods, key));
}

QString KeyActivator::text() const { return sequence().toString(QKeySequence::NativeText); }

KeyActivator desktopActivator(Qt::Key key, ActivatorModifiers modifiers) {
  return KeyActivator{key, true, modifiers.alt, modifiers.shift};
}

KeyActivator plainActivator(Qt::Key key) { return KeyActivator{key, false, false, false}; }
