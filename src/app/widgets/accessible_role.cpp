#include "app/widgets/accessible_role.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {
const char* const kRoleProperty = "corvelAccessibleRole";

QAccessibleInterface* withRole(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  const QVariant role = widget->property(kRoleProperty);
  if (!role.isValid()) return nullptr;
  return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
}
}  // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
  static const bool installed = [] {
    QAccessible::installFactory(withRole);
    return true;
  }();
  (void)installed;
  widget->setProperty(kRoleProperty, int(role));
}
