#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

#include "app/util/shortcuts.h"

class QWidget;
class QKeyEvent;

// Key bindings attached to a part of the view tree. They are active while the focus
// lies inside that part; a key press goes to the binding nearest the focus first, then
// outwards, and the first matching, enabled binding handles it. Bindings see a key
// before the focused control and before any menu shortcut, so a binding whose
// condition excludes a text field (through `enabled`) leaves the field its keys.
class KeyBindings : public QObject {
  Q_OBJECT
 public:
  explicit KeyBindings(QWidget* scope);
  ~KeyBindings() override;

  // `enabled` (optional) is asked at each press; a disabled binding lets the key pass.
  void add(const KeyActivator& activator, std::function<void()> action, std::function<bool()> enabled = {});
  void clear() { _bindings.clear(); }
  QWidget* scope() const { return _scope; }

  // Runs the first binding from `focus` outwards that takes the key; true when one did.
  static bool dispatch(QWidget* focus, const QKeyEvent& key);

 private:
  struct Binding {
    KeyActivator activator;
    std::function<void()> action;
    std::function<bool()> enabled;
  };
  QPointer<QWidget> _scope;
  QList<Binding> _bindings;
};
