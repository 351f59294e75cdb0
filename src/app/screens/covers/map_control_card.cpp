#include "app/screens/covers/map_control_card.h"

#include <QPainter>

#include "app/widgets/raised_surface.h"
#include "app/widgets/theme_colors.h"

namespace {
// Room for the card's shadow around it.
constexpr int kShadowRoom = 6;
}  // namespace

MapControlCard::MapControlCard(QWidget* parent, int padding) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setContentsMargins(kShadowRoom + padding, kShadowRoom + padding, kShadowRoom + padding, kShadowRoom + padding);
}

void MapControlCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  RaisedSurface surface;
  surface.opacity = 0.96;
  const QRectF card = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom - 2, -kShadowRoom, -kShadowRoom - 2);
  surface.paint(p, size(), card, ThemeColors::current().radius + 3, 0);
}
