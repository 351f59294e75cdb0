/*
 * Draws one tag as text in a thin rounded outline. The widget's fixed size comes from sizeHint(),
 * which measures with the same font and padding that paintEvent() draws with, so the two must
 * change together.
 */
#include "app/widgets/tag_chip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"
#include "app/widgets/widgets_layout.h"

namespace {
QFont chipFont() { return uiFont(WidgetsLayout::kTagChipFontPx, 400, -0.1); }
}  // namespace

TagChip::TagChip(const QString& label, QWidget* parent) : QWidget(parent), _label(label) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(QStringLiteral("Tag ") + label);
}

QSize TagChip::sizeHint() const {
  const QFontMetricsF fm(chipFont());
  const double lineHeight = WidgetsLayout::kTagChipFontPx * 1.2;
  // The final 2 is the outline, 1 px on each side. Rounding up keeps a fractional text width, say
  // 40.3, from losing its last pixel.
  return QSize(int(std::ceil(fm.horizontalAdvance(_label) + 2 * WidgetsLayout::kTagChipPadH + 2)),
               int(std::ceil(lineHeight + 2 * WidgetsLayout::kTagChipPadV + 2)));
}

void TagChip::paintEvent(QPaintEvent*) {
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A theme without a valid outline colour falls back to the text colour.
  p.setPen(QPen(theme.outline.isValid() ? theme.outline : theme.onSurface, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  p.setFont(chipFont());
  p.setPen(theme.muted());
  // Starts the text after the outline and the padding, matching the width counted in sizeHint().
  p.drawText(QRectF(rect()).adjusted(WidgetsLayout::kTagChipPadH + 1, 0, -WidgetsLayout::kTagChipPadH - 1, 0),
             Qt::AlignLeft | Qt::AlignVCenter, _label);
}
