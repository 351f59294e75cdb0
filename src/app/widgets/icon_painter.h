#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

#include "app/util/app_icons.h"

class QPainter;

// Draws the app's icons as vector strokes on a 24-unit grid scaled into `box`.
void paintIcon(QPainter& painter, const QRectF& box, AppIcon icon, const QColor& color);
QPixmap iconPixmap(AppIcon icon, const QColor& color, int size, qreal devicePixelRatio = 1.0);
QIcon makeIcon(AppIcon icon, const QColor& color, int size);
