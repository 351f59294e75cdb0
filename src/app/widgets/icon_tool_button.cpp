/*
 * Builds a QToolButton in one call, with the tooltip doubling as accessible name because the
 * button shows only an icon.
 */
#include "app/widgets/icon_tool_button.h"

#include <QToolButton>

#include "app/widgets/icon_painter.h"

QToolButton* iconToolButton(QWidget* parent, AppIcon icon, const QColor& color, const QString& tooltip,
                            const QString& objectName, int iconSize, int box) {
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setIcon(makeIcon(icon, color, iconSize));
  button->setIconSize(QSize(iconSize, iconSize));
  // The fixed box is separate from the icon size, so differently sized icons can share one button
  // size.
  button->setFixedSize(box, box);
  return button;
}
