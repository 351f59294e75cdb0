#include "app/widgets/banded_scroll_bar.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOptionSlider>
#include <cmath>
#include <vector>

BandedScrollBar::BandedScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

namespace {
// A style sheet of the bar, of what holds it or of the application that styles scroll bars
// draws them its own way, which strips were not seen to keep.
bool styledBySheet(const QWidget* bar) {
  const QLatin1String scrollBar("ScrollBar");
  if (qApp->styleSheet().contains(scrollBar)) return true;
  for (const QWidget* w = bar; w; w = w->parentWidget())
    if (w->styleSheet().contains(scrollBar)) return true;
  return false;
}

bool opaque(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(line[x]) != 255) return false;
  }
  return true;
}
}  // namespace

void BandedScrollBar::paintEvent(QPaintEvent* event) {
  QStyleOptionSlider option;
  initStyleOption(&option);
  option.subControls = QStyle::SC_All;
  option.activeSubControls = QStyle::SC_None;
  const qreal ratio = devicePixelRatioF();
  // Hovered or pressed, the stock paint knows which part to light; a fractional ratio
  // would cut the strips between device pixels. Only the tall bar is cut: a bar across
  // is short, and its strips did not give the stock pixels.
  if (orientation() != Qt::Vertical || underMouse() || mouseGrabber() == this || ratio != std::floor(ratio) ||
      style()->styleHint(QStyle::SH_ScrollBar_Transient, &option, this) || styledBySheet(this)) {
    QScrollBar::paintEvent(event);
    return;
  }
  const int length = height();
  std::vector<QImage> bands;
  bands.reserve(size_t(length / kBandLines + 1));
  for (int at = 0; at < length; at += kBandLines) {
    const int lines = std::min(kBandLines, length - at);
    QImage band(QSize(width(), lines) * ratio, QImage::Format_ARGB32_Premultiplied);
    band.setDevicePixelRatio(ratio);
    band.fill(Qt::transparent);
    QPainter painter(&band);
    // As a painter on the widget starts.
    painter.setPen(palette().color(foregroundRole()));
    painter.setBackground(palette().brush(backgroundRole()));
    painter.setFont(font());
    painter.translate(0, -at);
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    painter.end();
    // Copied over what lies behind, a strip the style left partly clear would not be
    // the pixels the style paints there.
    if (!opaque(band)) {
      QScrollBar::paintEvent(event);
      return;
    }
    bands.push_back(std::move(band));
  }
  QPainter painter(this);
  for (size_t i = 0; i < bands.size(); ++i) {
    painter.drawImage(QPoint(0, int(i) * kBandLines), bands[i]);
  }
}
