#include "app/widgets/key_bindings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMultiHash>
#include <QWidget>

namespace {
QMultiHash<QWidget*, KeyBindings*>& scopes() {
  static QMultiHash<QWidget*, KeyBindings*> s;
  return s;
}

// Sees each key first at the focused widget. A binding runs when the key's shortcut
// override is asked for (before menus and the control), and the key press that
// follows is swallowed; a press that comes without an override runs it then.
class Dispatcher : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyPress && _swallow && key->key() == _swallowKey && key->modifiers() == _swallowMods) {
      _swallow = false;
      key->accept();
      return true;
    }
    // Parents see the key again while it travels up; only its first receiver counts.
    QWidget* focus = QApplication::focusWidget();
    if (focus ? widget != focus : !widget->isWindow()) return false;
    if (!KeyBindings::dispatch(widget, *key)) return false;
    if (type == QEvent::ShortcutOverride) {
      _swallow = true;
      _swallowKey = key->key();
      _swallowMods = key->modifiers();
    }
    key->accept();
    return true;
  }

 private:
  bool _swallow = false;
  int _swallowKey = 0;
  Qt::KeyboardModifiers _swallowMods;
};

void ensureDispatcher() {
  static Dispatcher* dispatcher = nullptr;
  if (dispatcher || !qApp) return;
  dispatcher = new Dispatcher;
  dispatcher->setParent(qApp);
  qApp->installEventFilter(dispatcher);
}
}  // namespace

KeyBindings::KeyBindings(QWidget* scope) : QObject(scope), _scope(scope) {
  ensureDispatcher();
  scopes().insert(scope, this);
}

KeyBindings::~KeyBindings() {
  for (auto it = scopes().begin(); it != scopes().end();) {
    if (it.value() == this) it = scopes().erase(it);
    else ++it;
  }
}

void KeyBindings::add(const KeyActivator& activator, std::function<void()> action, std::function<bool()> enabled) {
  _bindings.append({activator, std::move(action), std::move(enabled)});
}

bool KeyBindings::dispatch(QWidget* focus, const QKeyEvent& key) {
  for (QWidget* w = focus; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
    const auto attached = scopes().values(w);
    for (KeyBindings* bindings : attached) {
      for (const Binding& b : bindings->_bindings) {
        if (!b.activator.accepts(key) || (b.enabled && !b.enabled())) continue;
        const auto action = b.action;  // the action may remove the bindings
        action();
        return true;
      }
    }
    // A modal layer blocks the window below it, bindings included.
    if (w->inherits("ModalLayer")) break;
  }
  return false;
}
