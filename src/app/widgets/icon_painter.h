#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

#include "app/util/app_icons.h"

class QPainter;

// Draws one of the app's icons (its SVG file in assets/icons, a 24-unit grid) in `color`,
// scaled into `box`. An icon whose file cannot be read draws nothing.
void paintIcon(QPainter& painter, const QRectF& box, AppIcon icon, const QColor& color);
QPixmap iconPixmap(AppIcon icon, const QColor& color, int size, qreal devicePixelRatio = 1.0);
QIcon makeIcon(AppIcon icon, const QColor& color, int size);
