/*
 * Lets a widget carry an accessible role chosen at run time. setAccessibleRole() stores the role
 * as a dynamic property, and the factory withRole() reads it when Qt asks for the widget's
 * accessible interface. The factory ignores objects without the property.
 */
#include "app/widgets/accessible_role.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QWidget>

namespace {
const char* const kRoleProperty = "corvelAccessibleRole";

// A button given another role (a menu's row) is still pressed through assistive
// technology, and reads its text when it has no name of its own.
class ButtonWithRole : public QAccessibleWidget {
 public:
  ButtonWithRole(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) {}
  // The cast holds because the constructor accepts only a QAbstractButton.
  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
  void doAction(const QString& name) override {
    if (name == pressAction()) button()->click();
    else QAccessibleWidget::doAction(name);
  }
  QString text(QAccessible::Text t) const override {
    const QString own = QAccessibleWidget::text(t);
    return t == QAccessible::Name && own.isEmpty() ? button()->text() : own;
  }
};

QAccessibleInterface* withRole(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  const QVariant role = widget->property(kRoleProperty);
  // Returning null leaves the object to Qt's other factories.
  if (!role.isValid()) return nullptr;
  // Buttons are tested first; the plain interface below would lose the press action and the
  // fallback name.
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return new ButtonWithRole(button, QAccessible::Role(role.toInt()));
  return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
}
}  // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
  // The static's initialiser runs once, so repeated calls do not register the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(withRole);
    return true;
  }();
  (void)installed;
  widget->setProperty(kRoleProperty, int(role));
}
