/*
 * Puts two icon buttons in a column on a map control card and passes their clicks to the callbacks
 * given at construction. It keeps no zoom level itself.
 */
#include "app/screens/covers/map_zoom_buttons.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/icon_tool_button.h"
#include "app/widgets/theme_colors.h"

MapZoomButtons::MapZoomButtons(std::function<void()> onZoomIn, std::function<void()> onZoomOut, QWidget* parent)
    : MapControlCard(parent, 2) {
  setObjectName(QStringLiteral("mapZoomButtons"));
  const QColor color = ThemeColors::current().onSurface;
  _in = iconToolButton(this, AppIcon::add, color, QStringLiteral("Zoom in"), QStringLiteral("mapZoomIn"), 20, 34);
  _out = iconToolButton(this, AppIcon::remove, color, QStringLiteral("Zoom out"), QStringLiteral("mapZoomOut"), 20, 34);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(_in);
  layout->addWidget(_out);
  // Both callbacks must be set, since calling an empty std::function throws. With the card as
  // context, the connections end when it is destroyed.
  connect(_in, &QToolButton::clicked, this, [onZoomIn = std::move(onZoomIn)] { onZoomIn(); });
  connect(_out, &QToolButton::clicked, this, [onZoomOut = std::move(onZoomOut)] { onZoomOut(); });
}
