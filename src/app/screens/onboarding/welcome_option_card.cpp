/*
 * Paints a whole card by hand and sizes it to its wrapped subtitle. subtitleRect is the base of
 * both: the height for a given width is the bottom of that rectangle plus a margin, and paintEvent
 * places the title, badge and subtitle from the same rectangle. A change to fonts, gaps or
 * wrapping must therefore reach measuring and painting together.
 */
#include "app/screens/onboarding/welcome_option_card.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/screens/onboarding/onboarding_layout.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {
using OnboardingLayout::kOptionChevron;
using OnboardingLayout::kOptionIcon;
using OnboardingLayout::kOptionMargin;
// Measuring and painting both take their fonts from these three functions; a font changed in only
// one place would make the text miss its measured space.
QFont titleFont() { return uiFont(15, 600); }
QFont subtitleFont() { return uiFont(12.5); }
QFont badgeFont() { return uiFont(11, 600); }
const QString kBadge = QStringLiteral("Recommended");
}  // namespace

WelcomeOptionCard::WelcomeOptionCard(AppIcon icon, const QString& title, const QString& subtitle, bool recommended,
                                     QWidget* parent)
    : QAbstractButton(parent), _icon(icon), _subtitle(subtitle), _recommended(recommended) {
  setText(title);
  setAccessibleName(title);
  setAccessibleDescription(subtitle);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Makes Qt repaint the card when the mouse enters or leaves, which the hover tint in paintEvent
  // depends on.
  setAttribute(Qt::WA_Hover);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QRectF WelcomeOptionCard::subtitleRect(int width) const {
  const double left = kOptionMargin + kOptionIcon + 14;
  const double right = width - kOptionMargin - kOptionChevron - 8;
  const QFontMetricsF title(titleFont());
  // The first row is as high as the taller of title and badge. With a title of 20 and badge text
  // of 13, it is max(20, 17) = 20, and the subtitle starts 23 below the margin.
  const double top = kOptionMargin +
                     std::max(title.height(), _recommended ? QFontMetricsF(badgeFont()).height() + 4 : 0.0) +
                     3;
  // The height of 10000 is just room to wrap in; the result is the height really used. The width
  // is kept at 40 or more, so a very narrow card still has a usable width to wrap to.
  const QRectF bound = QFontMetricsF(subtitleFont())
                           .boundingRect(QRectF(0, 0, std::max(40.0, right - left), 10000), Qt::TextWordWrap, _subtitle);
  return QRectF(left, top, std::max(40.0, right - left), bound.height());
}

int WelcomeOptionCard::heightForWidth(int width) const {
  // Rounded up, so 61.2 becomes 62 and the last line isn't squeezed.
  return int(std::ceil(subtitleRect(width).bottom() + kOptionMargin));
}

QSize WelcomeOptionCard::sizeHint() const {
  return QSize(OnboardingLayout::kOptionPreferredWidth,
               heightForWidth(OnboardingLayout::kOptionPreferredWidth));
}
QSize WelcomeOptionCard::minimumSizeHint() const {
  return QSize(OnboardingLayout::kOptionMinimumWidth, heightForWidth(OnboardingLayout::kOptionMinimumWidth));
}

void WelcomeOptionCard::paintEvent(QPaintEvent*) {
  const ThemeColors& t = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 14, 14);
  const QColor base = t.surfaceContainerHighest.isValid() ? t.surfaceContainerHighest : t.surface;
  p.fillPath(shape, base);
  // Pressed wins over hovered, so the two tints don't add up.
  if (isDown()) p.fillPath(shape, withAlpha(t.onSurface, 0.12));
  else if (underMouse() && isEnabled()) p.fillPath(shape, withAlpha(t.onSurface, 0.06));
  if (hasFocus()) {
    p.setPen(QPen(t.primary, 2));
    p.drawPath(shape);
  }
  // Set after the background and focus ring, so a disabled card fades only its contents.
  p.setOpacity(isEnabled() ? 1.0 : 0.5);
  const QRectF sub = subtitleRect(width());
  paintIcon(p, QRectF(kOptionMargin, (height() - kOptionIcon) / 2.0, kOptionIcon, kOptionIcon), _icon,
            t.primary);
  const QFontMetricsF tm(titleFont());
  p.setFont(titleFont());
  p.setPen(t.onSurface);
  // A recommended card keeps 110 free for the badge: with 300 available, the title is shortened to
  // fit 190.
  const QString title = tm.elidedText(text(), Qt::ElideRight, sub.width() - (_recommended ? 110 : 0));
  p.drawText(QPointF(sub.left(), kOptionMargin + tm.ascent()), title);
  if (_recommended) {
    const QFontMetricsF bm(badgeFont());
    // Follows the title as drawn, after any shortening, and is centred on its line: for heights 20
    // and 14 the offset is (20 - 14 - 4) / 2 = 1.
    const QRectF badge(sub.left() + tm.horizontalAdvance(title) + 8,
                       kOptionMargin + (tm.height() - bm.height() - 4) / 2, bm.horizontalAdvance(kBadge) + 14,
                       bm.height() + 4);
    QPainterPath pill;
    pill.addRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    // The theme has no primary-container role: the badge takes the primary colour.
    p.fillPath(pill, t.primary);
    p.setFont(badgeFont());
    p.setPen(t.onPrimary);
    p.drawText(badge, Qt::AlignCenter, kBadge);
  }
  p.setFont(subtitleFont());
  p.setPen(t.muted());
  // Same font, width and wrap flag as in subtitleRect, so the lines break where they were
  // measured.
  p.drawText(sub, Qt::TextWordWrap, _subtitle);
  paintIcon(p,
            QRectF(width() - kOptionMargin - kOptionChevron, (height() - kOptionChevron) / 2.0,
                   kOptionChevron, kOptionChevron),
            AppIcon::chevronRight, t.muted());
}
