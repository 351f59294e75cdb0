/*
 * Measures and places the children with one routine, so both follow the same wrapping rule.
 */
#include "app/widgets/chip_flow.h"

ChipFlow::ChipFlow(int gap, int preferredWidth, QWidget* parent)
    : QWidget(parent), _gap(gap), _preferredWidth(preferredWidth) {}

int ChipFlow::place(int width, bool apply) {
  int x = 0, y = 0, line = 0;
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w->isHidden() && apply) continue;
    const QSize s = w->sizeHint();
    // With gap 8 and width 100, chips of 60 and 40 would end at 108: the second wraps.
    if (x > 0 && x + s.width() > width) {
      x = 0;
      y += line + _gap;
      line = 0;
    }
    if (apply) w->setGeometry(QRect(QPoint(x, y), QSize(qMin(s.width(), width), s.height())));
    x += s.width() + _gap;
    line = qMax(line, s.height());
  }
  return y + line;
}
