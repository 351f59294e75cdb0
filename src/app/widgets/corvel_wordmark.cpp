/*
 * Draws the mark, the product name, its suffix and the version from left to right. sizeHint() adds
 * up the widths that paintEvent() then uses, so the mark's width, the gap, the fonts and the texts
 * must change in both together, or the fixed-size widget cuts off or pads its last span.
 */
#include "app/widgets/corvel_wordmark.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "app/util/app_info.h"
#include "app/util/assets.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"
#include "app/widgets/widgets_layout.h"

namespace {
QString markPath() { return Assets::path(QStringLiteral("corvel-mark.png")); }
}  // namespace

CorvelWordmark::CorvelWordmark(double imageHeight, double fontSize, QWidget* parent)
    : QWidget(parent), _imageHeight(imageHeight), _fontSize(fontSize), _mark(markPath()) {
  setObjectName(QStringLiteral("corvelWordmark"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(QString::fromLatin1(AppInfo::kProductName));
}

QString CorvelWordmark::versionSpan() const {
  const QString v = AppInfo::version();
  // The leading spaces are the gap between name and version, and are measured and drawn with the
  // text.
  return v.isEmpty() ? QString() : QStringLiteral("  v") + v;
}

QSize CorvelWordmark::sizeHint() const {
  const QFontMetricsF name(uiFont(_fontSize, 700, -0.3));
  const QFontMetricsF version(uiFont(_fontSize * 0.6, 400));
  // The width follows the image's proportions: a 200 by 100 mark shown 32 high is 64 wide. An
  // image that did not load keeps a square space, which also avoids dividing by its zero height.
  const double markW = _mark.isNull() ? _imageHeight : _imageHeight * _mark.width() / _mark.height();
  const double w = markW + WidgetsLayout::kWordmarkGap +
                   name.horizontalAdvance(QString::fromLatin1(AppInfo::kProductName) +
                                          QString::fromLatin1(AppInfo::kProductSuffix)) +
                   version.horizontalAdvance(versionSpan());
  return QSize(int(std::ceil(w)) + 1, int(std::ceil(qMax(_imageHeight, name.height()))));
}

void CorvelWordmark::paintEvent(QPaintEvent*) {
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const double markW = _mark.isNull() ? _imageHeight : _imageHeight * _mark.width() / _mark.height();
  const QRectF markBox(0, (height() - _imageHeight) / 2, markW, _imageHeight);
  if (!_mark.isNull()) p.drawPixmap(markBox, _mark, QRectF(_mark.rect()));
  double x = markW + WidgetsLayout::kWordmarkGap;

  const QFont nameFont = uiFont(_fontSize, 700, -0.3);
  const QFontMetricsF fm(nameFont);
  // Centres the name's ascent and descent: height 40, ascent 20 and descent 6 give 27, so the text
  // spans 7 to 33. The smaller version shares this baseline.
  const double baseline = (height() + fm.ascent() - fm.descent()) / 2;
  // Each call moves x past its text, so the order of the calls is the order on screen.
  auto span = [&](const QString& text, const QFont& font, const QColor& color) {
    p.setFont(font);
    p.setPen(color);
    p.drawText(QPointF(x, baseline), text);
    x += QFontMetricsF(font).horizontalAdvance(text);
  };
  span(QString::fromLatin1(AppInfo::kProductName), nameFont, theme.onSurface);
  span(QString::fromLatin1(AppInfo::kProductSuffix), nameFont, theme.primary);
  if (!versionSpan().isEmpty()) span(versionSpan(), uiFont(_fontSize * 0.6, 400), theme.muted());
}
