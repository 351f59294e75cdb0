/*
 * Lays out the widgets of the note area in one pass that keeps no state of its own, working from
 * the widgets' current sizes and hidden flags. Fixed layers are placed first; the floating ones
 * are then sized, given a preferred spot and pushed off the layers already placed. The note's own
 * page comes after the top notice, because a shown notice shortens it. Raising comes last and
 * settles what covers what.
 */
#include "app/screens/editor/editor_layers.h"

#include <QLabel>
#include <algorithm>

#include "app/screens/editor/editor_layout.h"
#include "app/screens/editor/editor_toolbar.h"
#include "app/screens/editor/find_bar.h"
#include "app/screens/editor/plain_note_view.h"
#include "app/screens/editor/read_aloud_bar.h"
#include "app/screens/editor/switch_veil.h"
#include "app/screens/editor/task_strip.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/file_drop_veil.h"
#include "app/widgets/tag_pill_fab.h"
#include "app/widgets/widgets_layout.h"

namespace {

// Asks for the explicit hidden flag, not for visibility, so a layer counts even while the window
// around it is not on screen yet. Null stands for a layer that does not exist now, such as a
// closed find bar.
void addIfShown(QList<QRect>& taken, const QWidget* w) {
  if (w && !w->isHidden()) taken.append(w->geometry());
}

}  // namespace

void EditorLayers::fitText(QLabel* label, int maxWidth) {
  // An earlier pass may have left the label wrapped; without this reset the size hint would not be
  // that of the single line.
  label->setWordWrap(false);
  const QSize line = label->sizeHint();
  if (line.width() <= maxWidth) return label->resize(line);
  label->setWordWrap(true);
  label->resize(maxWidth, label->heightForWidth(maxWidth));
}

QRect EditorLayers::clear(QRect rect, const QList<QRect>& taken, bool down) {
  // Each move clears one layer and may meet another beyond it: at most one move per layer.
  for (qsizetype round = 0; round <= taken.size(); ++round) {
    bool moved = false;
    for (const QRect& other : taken) {
      if (!rect.intersects(other.adjusted(-kGap, -kGap, kGap, kGap))) continue;
      // With a gap of 8, a layer whose top is 500 sends a rect 40 high up to 452: it covers 452 to
      // 491 and leaves 492 to 499 free. Downwards, the extra 1 is there because QRect::bottom() is
      // the last row inside the rect.
      rect.moveTop(down ? other.bottom() + 1 + kGap : other.top() - kGap - rect.height());
      moved = true;
    }
    if (!moved) break;
  }
  return rect;
}

void EditorLayers::place(const QWidget* areaWidget, const Widgets& w, bool compact, bool toolbarShown) {
  const QRect area = areaWidget->rect();
  w.placeholder->setGeometry(area);
  w.spinner->move(area.center() - QPoint(w.spinner->width() / 2, w.spinner->height() / 2));
  w.stickyBar->setGeometry(0, 0, area.width(), EditorLayout::kBarHeight);
  w.chrome->adjustSize();
  w.chrome->move(area.width() - 12 - w.chrome->width(), 12);
  w.tagPill->adjustSize();
  const int bottom = toolbarShown ? 72 : kEdge;
  w.tagPill->move(area.width() - kEdge - w.tagPill->width() + WidgetsLayout::kTagPillShadowMargin,
                  area.height() - bottom - w.tagPill->height() + WidgetsLayout::kTagPillShadowMargin);
  // The chip is smaller than its widget: taking off its offsets puts the chip itself, not the
  // widget's border, at the margin.
  w.taskStrip->move(kEdge - w.taskStrip->chipRect().left(), area.height() - bottom - w.taskStrip->chipRect().bottom() - 1);
  const int toolbarWidth = std::min(EditorToolbar::kMaxWidth, area.width() - 2 * kEdge);
  w.toolbar->setGeometry((area.width() - toolbarWidth) / 2, area.height() - kEdge - EditorToolbar::kHeight, toolbarWidth,
                         EditorToolbar::kHeight);
  if (w.findBar) {
    w.findBar->adjustSize();
    w.findBar->move(area.width() - 12 - w.findBar->width(), compact ? 8 : 12);
  }
  w.edgeStrip->setGeometry(0, 0, 20, area.height());

  // What sits on the bottom edge, for the layers that float above it.
  QList<QRect> below;
  // The order matters from here on: the read-aloud bar clears these three, then joins the list so
  // that the message clears it too.
  addIfShown(below, w.toolbar);
  addIfShown(below, w.tagPill);
  addIfShown(below, w.taskStrip);
  w.readAloudBar->adjustSize();
  const QRect readAloud(QPoint((area.width() - w.readAloudBar->width()) / 2,
                               area.height() - (toolbarShown ? 130 : 74) - w.readAloudBar->height()),
                        w.readAloudBar->size());
  w.readAloudBar->setGeometry(clear(readAloud, below, false));
  addIfShown(below, w.readAloudBar);
  const int textWidth = area.width() - 2 * kEdge;
  // The text must be fitted before the rect is built, since centring and height both come from the
  // label's new size.
  fitText(w.messageBar, textWidth);
  const QRect message(QPoint((area.width() - w.messageBar->width()) / 2, area.height() - kEdge - w.messageBar->height()),
                      w.messageBar->size());
  w.messageBar->setGeometry(clear(message, below, false));

  // The save trouble notice stays at the top, under the chrome, the sticky bar and the find bar.
  QList<QRect> above;
  addIfShown(above, w.stickyBar);
  addIfShown(above, w.chrome);
  addIfShown(above, w.findBar);
  fitText(w.saveTroubleBar, textWidth);
  const QRect trouble(QPoint((area.width() - w.saveTroubleBar->width()) / 2, 12), w.saveTroubleBar->size());
  w.saveTroubleBar->setGeometry(clear(trouble, above, true));

  // A shown notice takes its own band at the top: the note starts below it, so it hides no text.
  const QRect page =
      w.saveTroubleBar->isHidden() ? area : area.adjusted(0, w.saveTroubleBar->geometry().bottom() + 1 + kGap, 0, 0);
  if (w.view) w.view->setGeometry(page);
  w.plain->setGeometry(page);
  // The view's line starts below the floating chrome buttons, unless the notice already put it there.
  w.plain->setTopInset(w.chrome->isHidden() || page != area ? 0 : 12 + w.chrome->height());
  w.veil->setGeometry(page);

  // Each raise puts its widget above all raised before it, so this order is the stacking from
  // bottom to top. The web view is not raised and stays under them.
  w.placeholder->raise();
  w.spinner->raise();
  w.plain->raise();
  w.veil->raise();
  w.stickyBar->raise();
  w.chrome->raise();
  w.readAloudBar->raise();
  w.tagPill->raise();
  w.taskStrip->raise();
  w.toolbar->raise();
  if (w.findBar) w.findBar->raise();
  w.edgeStrip->raise();
  w.messageBar->raise();
  w.saveTroubleBar->raise();
  if (w.dropVeil) w.dropVeil->raise();
}
