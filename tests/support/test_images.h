#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

// The bytes of a small PNG of one colour.
inline QByteArray pngBytes(int width = 2, int height = 2, QColor color = Qt::blue) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  QByteArray out;
  QBuffer buffer(&out);
  image.save(&buffer, "PNG");
  return out;
}
