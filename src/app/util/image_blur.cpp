/*
 * Each round averages rows from the image into a scratch buffer, then columns back into the image,
 * so the result ends up where it started. The window widths come from the sigma and differ by at
 * most two. A running sum per channel makes the work per pixel independent of the window width.
 */
#include "app/util/image_blur.h"

#include <QVector>
#include <array>
#include <algorithm>
#include <cmath>

namespace {
// Widths of three boxes whose repeated blur matches a Gaussian of the sigma.
std::array<int, 3> boxesFor(double sigma) {
  const double ideal = std::sqrt(12.0 * sigma * sigma / 3 + 1);
  int lower = int(std::floor(ideal));
  // Widths must be odd so that a window centres on a pixel. Sigma 2 gives an ideal of 4.12, so
  // lower is 3, upper 5, m 2, and the boxes are 3, 3, 5.
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m = std::round((12 * sigma * sigma - 3.0 * lower * lower - 4.0 * 3 * lower - 3.0 * 3) /
                              (-4.0 * lower - 4));
  std::array<int, 3> out{};
  for (int i = 0; i < 3; ++i) out[i] = i < m ? lower : upper;
  return out;
}

// One box pass along a line of `count` pixels; edge pixels extend.
void boxLine(const quint32* src, int srcStride, quint32* dst, int dstStride, int count, int r) {
  if (count <= 0) return;
  const double scale = 1.0 / (2 * r + 1);
  int sum[4] = {0, 0, 0, 0};
  auto add = [&](quint32 p, int sign) {
    sum[0] += sign * int(p & 0xFF);
    sum[1] += sign * int((p >> 8) & 0xFF);
    sum[2] += sign * int((p >> 16) & 0xFF);
    sum[3] += sign * int((p >> 24) & 0xFF);
  };
  auto at = [&](int i) { return src[std::clamp(i, 0, count - 1) * srcStride]; };
  for (int i = -r; i <= r; ++i) add(at(i), 1);
  for (int i = 0; i < count; ++i) {
    dst[i * dstStride] = quint32(std::lround(sum[0] * scale)) | (quint32(std::lround(sum[1] * scale)) << 8) |
                      (quint32(std::lround(sum[2] * scale)) << 16) | (quint32(std::lround(sum[3] * scale)) << 24);
    // The sum covers i - r to i + r when pixel i is written; these two steps move it on by one.
    add(at(i + r + 1), 1);
    add(at(i - r), -1);
  }
}
}  // namespace

void gaussianBlur(QImage& image, double sigma) {
  if (sigma <= 0.1 || image.isNull()) return;
  // Averaging premultiplied channels keeps the colour of transparent pixels from bleeding into
  // their neighbours.
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = image.width();
  const int h = image.height();
  QVector<quint32> tmp(qsizetype(w) * h);
  auto* px = reinterpret_cast<quint32*>(image.bits());
  const int stride = int(image.bytesPerLine() / 4);
  for (int box : boxesFor(sigma)) {
    const int r = (box - 1) / 2;
    for (int y = 0; y < h; ++y) boxLine(px + y * stride, 1, tmp.data() + qsizetype(y) * w, 1, w, r);
    for (int x = 0; x < w; ++x) boxLine(tmp.data() + x, w, px + x, stride, h, r);
  }
}
