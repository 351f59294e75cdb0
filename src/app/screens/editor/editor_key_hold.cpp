#include "app/screens/editor/editor_key_hold.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "app/widgets/modal_layer.h"

namespace {

Qt::KeyboardModifiers chordModifiers(const QKeyEvent* key) {
  return key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
}

bool isNewNoteChord(const QKeyEvent* key) { return key->key() == Qt::Key_N && chordModifiers(key) == Qt::ControlModifier; }

// Ctrl+Alt+Down and Ctrl+Alt+Up: the next and the previous note of the list (0: neither).
int noteStepOf(const QKeyEvent* key) {
  if (chordModifiers(key) != (Qt::ControlModifier | Qt::AltModifier)) return 0;
  return key->key() == Qt::Key_Down ? 1 : key->key() == Qt::Key_Up ? -1 : 0;
}

}  // namespace

EditorKeyHold::EditorKeyHold(QWidget* window, std::function<QWidget*()> target, std::function<void()> composeNew,
                             std::function<bool(int)> stepNote, QObject* parent)
    : QObject(parent),
      _window(window),
      _target(std::move(target)),
      _composeNew(std::move(composeNew)),
      _stepNote(std::move(stepNote)) {
  _limit.setSingleShot(true);
  _limit.setInterval(kMaxHoldMs);
  connect(&_limit, &QTimer::timeout, this, &EditorKeyHold::release);
  qApp->installEventFilter(this);
}

EditorKeyHold::~EditorKeyHold() { qApp->removeEventFilter(this); }

void EditorKeyHold::begin() {
  _holding = true;
  _limit.start();
}

void EditorKeyHold::release() {
  _limit.stop();
  if (!_holding) return;
  _holding = false;
  std::vector<std::unique_ptr<QKeyEvent>> held = std::move(_held);
  _held.clear();
  QWidget* target = _target ? _target() : nullptr;
  if (!target) return;
  if (!target->hasFocus()) target->setFocus(Qt::OtherFocusReason);
  for (const std::unique_ptr<QKeyEvent>& key : held) {
    // Another hold began while these were handed on (a held Ctrl+N): the rest waits for it.
    if (_holding) {
      _held.push_back(std::unique_ptr<QKeyEvent>(key->clone()));
      continue;
    }
    std::unique_ptr<QKeyEvent> copy(key->clone());
    QCoreApplication::sendEvent(target, copy.get());
  }
}

bool EditorKeyHold::_inWindow(QObject* watched) const {
  auto* widget = qobject_cast<QWidget*>(watched);
  return widget && _window && widget->window() == _window->window();
}

bool EditorKeyHold::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
  if (!_inWindow(watched)) return false;
  // A dialog over the window has the keyboard: its keys are its own, Ctrl+N included.
  if (_window && ModalLayer::topmost(_window->window())) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Only keys typed now are held. The web view sends the keys its page left unused back up
  // to its parent (not from the window system), a turn or more after the page had them:
  // held and handed on, the page would have them twice (an Alt tap given again hid the
  // menu bar it had shown).
  if (_holding && !event->spontaneous()) return false;
  if (_holding) {
    if (type != QEvent::ShortcutOverride) _held.push_back(std::unique_ptr<QKeyEvent>(key->clone()));
    // Accepted, so that no shortcut of the window takes a held key either.
    event->accept();
    return true;
  }
  const bool onPage = _target && watched == _target();
  // The note switch keys pressed in the page are taken here as Ctrl+N is: the page would
  // ask for the switch a round trip later, and the keys typed meanwhile would reach the
  // note being left.
  if (const int step = onPage && _stepNote ? noteStepOf(key) : 0) {
    if (type == QEvent::ShortcutOverride) event->accept();
    else if (type == QEvent::KeyPress && _stepNote(step)) begin();
    return true;
  }
  if (!isNewNoteChord(key) || !_composeNew) {
    if (type == QEvent::KeyPress && onPage) ++_sent;
    return false;
  }
  // Ctrl+N is taken here, in the order of the keys: the menu's shortcut would ask for the
  // note one turn of the loop later and the page's handler later still, and the keys typed
  // meanwhile would reach the old note or nothing.
  if (type == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  if (type == QEvent::KeyPress) _composeNew();
  return true;
}
