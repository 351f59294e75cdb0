#pragma once

#include <QList>
#include <QRectF>

// Where the theme gallery's tiles go: three columns from 520 px on, two below, 10 px
// between tiles and rows, rows filled left to right (the last may be short).
class GalleryGrid {
 public:
  GalleryGrid() = delete;

  static constexpr double kWideMinWidth = 520;
  static constexpr double kGap = 10;

  static int columns(double width);
  static double tileWidth(double width);
  // The tiles' boxes for `count` tiles of `tileHeight` in a grid `width` wide.
  static QList<QRectF> tiles(double width, int count, double tileHeight);
  // The height the grid needs.
  static double height(double width, int count, double tileHeight);
};
