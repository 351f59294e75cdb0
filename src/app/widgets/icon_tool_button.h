#pragma once

#include <QColor>
#include <QString>

#include "app/util/app_icons.h"

class QToolButton;
class QWidget;

// A compact, flat icon button with its tooltip as its accessible name.
QToolButton* iconToolButton(QWidget* parent, AppIcon icon, const QColor& color, const QString& tooltip,
                            const QString& objectName, int iconSize = 18, int box = 28);
