#include "app/widgets/reading_order.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>

namespace {
// Whether a child can be seen inside its parent. The content of a scrolling view counts
// wherever it lies: the view scrolls to the control that takes the focus.
bool showsInParent(const QWidget* child, const QWidget* parent) {
  if (child->isHidden() || child->width() <= 0 || child->height() <= 0) return false;
  // Out of the pointer's way is out of the keyboard's too (the editor kept alive under a
  // cover, the editor's sticky bar while it is faded out). A card fading in is there
  // already: a Tab pressed as it opens goes into it.
  if (child->testAttribute(Qt::WA_TransparentForMouseEvents)) return false;
  if (auto* area = qobject_cast<const QAbstractScrollArea*>(parent ? parent->parentWidget() : nullptr);
      area && area->viewport() == parent)
    return true;
  return !parent || child->geometry().intersects(parent->rect());
}

// Bands from the top, each from the left: parts whose heights overlap share a band.
QList<QWidget*> inReadingBands(QList<QWidget*> parts) {
  std::stable_sort(parts.begin(), parts.end(), [](const QWidget* a, const QWidget* b) {
    return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
  });
  QList<QWidget*> out;
  QList<QWidget*> band;
  int bandBottom = 0;
  auto flush = [&] {
    std::stable_sort(band.begin(), band.end(), [](const QWidget* a, const QWidget* b) {
      return a->x() != b->x() ? a->x() < b->x() : a->y() < b->y();
    });
    out += band;
    band.clear();
  };
  for (QWidget* part : parts) {
    if (!band.isEmpty() && part->y() >= bandBottom) flush();
    bandBottom =
        band.isEmpty() ? part->geometry().bottom() + 1 : std::max(bandBottom, part->geometry().bottom() + 1);
    band << part;
  }
  flush();
  return out;
}

// The shown children of `parent` in reading order: the parts laid side by side or one
// under another first, then the ones floating over a larger part.
QList<QWidget*> orderedChildren(const QWidget* parent) {
  QList<QWidget*> shown;
  for (QObject* object : parent->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child && !child->isWindow() && showsInParent(child, parent)) shown << child;
  }
  QList<QWidget*> laidOut, floating;
  for (QWidget* child : std::as_const(shown)) {
    const QRect r = child->geometry();
    const bool over = std::any_of(shown.cbegin(), shown.cend(), [&](const QWidget* other) {
      const QRect o = other->geometry();
      return other != child && o.contains(r) &&
             o.width() * qint64(o.height()) > r.width() * qint64(r.height());
    });
    (over ? floating : laidOut) << child;
  }
  return inReadingBands(laidOut) + inReadingBands(floating);
}

void collectStops(const QWidget* parent, const QWidget* extra, QList<QWidget*>& out) {
  for (QWidget* child : orderedChildren(parent)) {
    const qsizetype at = out.size();
    const bool stop = ReadingOrder::isStop(child) || child == extra;
    if (stop) out << child;
    collectStops(child, extra, out);
    // A scrolling page is reached through its controls: it is a stop only when it has none.
    if (stop && child != extra && qobject_cast<QScrollArea*>(child) && out.size() > at + 1) out.removeAt(at);
  }
}
}  // namespace

bool ReadingOrder::isStop(const QWidget* w) {
  // A widget that passes its focus on is reached through the one it passes it to.
  return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isEnabled() &&
         w->isVisible();
}

QList<QWidget*> ReadingOrder::stops(QWidget* root, QWidget* extra) {
  QList<QWidget*> out;
  if (root && root->isVisible()) collectStops(root, extra, out);
  return out;
}

bool ReadingOrder::step(QWidget* root, bool forward) {
  QWidget* focus = QApplication::focusWidget();
  if (focus && !root->isAncestorOf(focus)) focus = nullptr;
  const QList<QWidget*> chain = stops(root, focus);
  const qsizetype n = chain.size();
  qsizetype at = focus ? chain.indexOf(focus) : -1;
  if (at < 0) at = forward ? -1 : n;
  for (qsizetype tried = 0; tried < n; ++tried) {
    at = (at + (forward ? 1 : -1) + n) % n;
    QWidget* next = chain[at];
    if (next == focus && !isStop(next)) continue;
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Scrolled into view wherever it came from (a scroll area does so itself only for
    // steps that start inside it).
    for (QWidget* w = next->parentWidget(); w && w != root; w = w->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(next);
    return true;
  }
  return false;
}
