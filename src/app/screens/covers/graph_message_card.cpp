/*
 * Shows an icon, a title and a message on a card drawn entirely by hand, without child widgets or
 * a layout. setContent stores the three, then place sizes and centres the card from measured text,
 * and paintEvent draws with the same fonts and measures. The card does not follow its parent's
 * size, so the owner calls place again after a resize.
 */
#include "app/screens/covers/graph_message_card.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "app/screens/covers/covers_layout.h"
#include "app/widgets/icon_painter.h"

namespace {
QFont cardTitleFont(const QFont& base) {
  QFont font = base;
  font.setPixelSize(15);
  font.setWeight(QFont::Bold);
  return font;
}

QFont cardMessageFont(const QFont& base) {
  QFont font = base;
  font.setPixelSize(13);
  return font;
}
}  // namespace

GraphMessageCard::GraphMessageCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("graphMessageCard"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GraphMessageCard::setContent(AppIcon icon, const QString& title, const QString& message) {
  _icon = icon;
  _title = title;
  _message = message;
  place();
  update();
}

// The fixed parts add up to 20 + 40 + 10 + 5 + 20 = 95 pixels, and the wrapped heights of both
// texts come on top. paintEvent steps through the same sums, so a change to one must be made in
// the other or the message is cut off.
int GraphMessageCard::heightFor(int width) const {
  const int text = width - 2 * CoversLayout::kCardPadding;
  const int titleHeight = QFontMetrics(cardTitleFont(font())).boundingRect(0, 0, text, 1000, Qt::TextWordWrap, _title).height();
  const int messageHeight =
      QFontMetrics(cardMessageFont(font())).boundingRect(0, 0, text, 1000, Qt::TextWordWrap, _message).height();
  return CoversLayout::kCardPadding + CoversLayout::kCardIcon + CoversLayout::kCardGap + titleHeight +
         CoversLayout::kCardGap / 2 + messageHeight + CoversLayout::kCardPadding;
}

void GraphMessageCard::place() {
  QWidget* area = parentWidget();
  if (!area) return;
  // Leaves 16 pixels at each side but never goes below 120: a parent 800 wide gives 300, one 200
  // wide gives 168, one 140 wide gives 120.
  const int width = std::min(CoversLayout::kCardMaxWidth, std::max(120, area->width() - 32));
  const int height = heightFor(width);
  setGeometry((area->width() - width) / 2, (area->height() - height) / 2, width, height);
}

void GraphMessageCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  // The half-pixel inset puts the one-pixel outline on pixel centres, so it stays sharp and inside
  // the widget.
  card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  p.fillPath(card, QColor(18, 20, 32, 225));
  p.setPen(QColor(255, 255, 255, 28));
  p.drawPath(card);

  const QColor light(232, 234, 246);
  paintIcon(p,
            QRectF((width() - CoversLayout::kCardIcon) / 2.0, CoversLayout::kCardPadding,
                   CoversLayout::kCardIcon, CoversLayout::kCardIcon),
            _icon, light);
  const int text = width() - 2 * CoversLayout::kCardPadding;
  int y = CoversLayout::kCardPadding + CoversLayout::kCardIcon + CoversLayout::kCardGap;
  p.setFont(cardTitleFont(font()));
  p.setPen(light);
  const QRect titleRect = p.fontMetrics().boundingRect(0, 0, text, 1000, Qt::TextWordWrap, _title);
  p.drawText(QRect(CoversLayout::kCardPadding, y, text, titleRect.height()),
             Qt::AlignHCenter | Qt::TextWordWrap, _title);
  y += titleRect.height() + CoversLayout::kCardGap / 2;
  p.setFont(cardMessageFont(font()));
  p.setPen(QColor(190, 194, 214));
  p.drawText(QRect(CoversLayout::kCardPadding, y, text, height() - y), Qt::AlignHCenter | Qt::TextWordWrap,
             _message);
}
