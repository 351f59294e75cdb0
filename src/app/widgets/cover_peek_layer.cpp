/*
 * Lays a peek card over a cover and keeps it in place as things change. setFields() swaps the
 * card, and _place() turns the sizes of cover and window into a rectangle through placement().
 * Window size changes, cover resizes and layout requests lead back to _place(), which does nothing
 * without a card.
 */
#include "app/widgets/cover_peek_layer.h"

#include <QEvent>

#include "app/util/cover_window_forms.h"
#include "app/widgets/cover_peek_card.h"
#include "app/widgets/window_size_watcher.h"

namespace {

// The safe area's bottom inset: a desktop window has none.
constexpr int kBottomInset = 0;

}  // namespace

CoverPeekLayer::CoverPeekLayer(QWidget* cover) : QWidget(cover) {
  setObjectName(QStringLiteral("coverPeekLayer"));
  cover->installEventFilter(this);
  _window = new WindowSizeWatcher(this, [this] { _place(); });
  hide();
}

// The width is settled first because heightAt() needs it for wrapped content. With a wide window,
// a 1000 x 700 area, the trailing corner and a height of 200, x is 1000 - 12 - 360 = 628 and y is
// 700 - 0 - 16 - 200 = 484.
QRect CoverPeekLayer::placement(const QSize& area, const QSize& window, CoverPeekCorner corner,
                                const std::function<int(int width)>& heightAt) {
  if (isCoverPeekNarrow(window)) {
    const int width = qMax(0, area.width() - 20);
    const int height = heightAt(width);
    return QRect(10, area.height() - kBottomInset - 10 - height, width, height);
  }
  const int width = qMin(kWideWidth, area.width());
  const int height = heightAt(width);
  const int x = corner == CoverPeekCorner::leading ? 12 : area.width() - 12 - width;
  return QRect(x, area.height() - kBottomInset - 16 - height, width, height);
}

void CoverPeekLayer::setFields(Fields fields) {
  if (_card && _card != fields.child) {
    _card->hide();
    _card->deleteLater();
  }
  _fields = fields;
  _card = fields.child;
  if (_card) {
    _card->setParent(this);
    // Repeated updates with the same card are fine: Qt keeps one entry for a filter installed
    // again.
    _card->installEventFilter(this);
    _card->show();
  }
  setVisible(_card != nullptr);
  _place();
}

void CoverPeekLayer::_place() {
  if (!_card || !parentWidget()) return;
  CoverPeekCard* card = _card;
  const QRect rect = placement(parentWidget()->size(), _window->windowSize(), _fields.corner,
                               [card](int width) { return card->cardHeight(width); });
  setGeometry(rect);
  card->setGeometry(QRect(QPoint(0, 0), rect.size()));
  // Siblings added to the cover later would otherwise lie above the card.
  raise();
}

bool CoverPeekLayer::event(QEvent* event) {
  // The card's content changed its height.
  if (event->type() == QEvent::LayoutRequest) _place();
  return QWidget::event(event);
}

bool CoverPeekLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
    _place();
  if (watched == _card && event->type() == QEvent::LayoutRequest) _place();
  return QWidget::eventFilter(watched, event);
}
