#pragma once

#include <functional>

#include "app/widgets/hover_button.h"

// The raised pill at the editor's corner: a tag icon and the open note's tag count.
// The widget keeps a transparent margin around the pill for its shadow; pillRect()
// is the pill itself.
class TagPillFab : public HoverButton {
  Q_OBJECT
 public:
  TagPillFab(int count, std::function<void()> onTap, QWidget* parent = nullptr);

  int count() const { return _count; }
  void setCount(int count);
  QRect pillRect() const;
  // Padding of the pill's content: left, top, right, bottom.
  QMargins padding() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  QSize pillSize() const;
  int _count;
};
