/*
 * Computes the gallery's layout from its width alone; tiles and height both rely on columns, so
 * boxes and total height agree.
 */
#include "app/util/gallery_grid.h"

#include <algorithm>

int GalleryGrid::columns(double width) { return width >= kWideMinWidth ? 3 : 2; }

double GalleryGrid::tileWidth(double width) {
  const int n = columns(width);
  // At 520 wide, two gaps leave 500 for three tiles, about 166.7 each.
  return std::max(0.0, (width - (n - 1) * kGap) / n);
}

QList<QRectF> GalleryGrid::tiles(double width, int count, double tileHeight) {
  const int n = columns(width);
  const double w = tileWidth(width);
  QList<QRectF> boxes;
  boxes.reserve(count);
  for (int i = 0; i < count; ++i)
    boxes << QRectF((i % n) * (w + kGap), (i / n) * (tileHeight + kGap), w, tileHeight);
  return boxes;
}

double GalleryGrid::height(double width, int count, double tileHeight) {
  if (count <= 0) return 0;
  // Rounds up: 7 tiles in 3 columns take 3 rows.
  const int rows = (count + columns(width) - 1) / columns(width);
  return rows * tileHeight + (rows - 1) * kGap;
}
