#pragma once

#include <QAccessible>

class QWidget;

// Gives a widget that draws itself (a painted tile acting as a button, a scrolling page)
// the role assistive technology announces for it; Qt would call it a plain "client".
// Call it before the widget is first named or shown: either may make (and keep) the
// interface with the plain role.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);
