#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

#include "app/widgets/cover_peek_corner.h"

class CoverPeekCard;
class WindowSizeWatcher;

// Places a peek card over a cover, as its top layer. Wide window: 360 wide, 16 above the
// bottom edge, 12 from the left (leading) or right (trailing) edge. Narrow window (the
// card's rule): the full width less 10 each side, 10 above the bottom edge. The card is as
// high as its content, at most its maximum. The layer covers only the card, so the cover
// around it keeps its pointer input. The cover calls setFields() on every redraw.
class CoverPeekLayer : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWideWidth = 360;

  struct Fields {
    CoverPeekCorner corner = CoverPeekCorner::trailing;
    CoverPeekCard* child = nullptr;  // taken over; a card left out of a later update is deleted
  };

  // `cover`: the area the card lies over; the layer is its child.
  explicit CoverPeekLayer(QWidget* cover);

  void setFields(Fields fields);
  const Fields& fields() const { return _fields; }

  // The card's place in an area of the cover, by the window's size and the card's height
  // at the width it gets.
  static QRect placement(const QSize& area, const QSize& window, CoverPeekCorner corner,
                         const std::function<int(int width)>& heightAt);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _place();

  Fields _fields;
  QPointer<CoverPeekCard> _card;
  WindowSizeWatcher* _window = nullptr;
};
