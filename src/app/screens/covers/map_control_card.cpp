/*
 * Gives the map's controls a common background: the constructor reserves margins for the shadow
 * and the padding, and paintEvent draws the raised surface inside them. Subclasses put their
 * layouts within those margins.
 */
#include "app/screens/covers/map_control_card.h"

#include <QPainter>

#include "app/screens/covers/covers_layout.h"
#include "app/widgets/raised_surface.h"
#include "app/widgets/theme_colors.h"

MapControlCard::MapControlCard(QWidget* parent, int padding) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setContentsMargins(CoversLayout::kShadowRoom + padding, CoversLayout::kShadowRoom + padding,
                     CoversLayout::kShadowRoom + padding, CoversLayout::kShadowRoom + padding);
}

void MapControlCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  RaisedSurface surface;
  surface.opacity = 0.96;
  // The card sits 2 pixels higher than centred, leaving 4 above and 8 below for the shadow: a
  // widget 100 high has its card from 4 to 92.
  const QRectF card = QRectF(rect()).adjusted(CoversLayout::kShadowRoom, CoversLayout::kShadowRoom - 2,
                                              -CoversLayout::kShadowRoom, -CoversLayout::kShadowRoom - 2);
  surface.paint(p, size(), card, ThemeColors::current().radius + 3, 0);
}
