#pragma once

#include <QScrollBar>

// A vertical scroll bar that paints the style's pixels in strips of a few dozen lines, each
// on an image of its own, then copies them on. Qt's raster engine splits a fill of more lines
// across its GUI thread pool and waits for those threads: for a bar the height of a
// window that wait, not the drawing, was most of its paint, and under load it grew to
// several milliseconds on the GUI thread. A bar hovered or pressed (whose look the stock
// paint knows) and a style whose bar is not opaque or fades in are painted the stock way.
class BandedScrollBar : public QScrollBar {
 public:
  explicit BandedScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

  // Lines a strip: fewer than the raster engine's threshold for splitting a fill.
  static constexpr int kBandLines = 64;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
