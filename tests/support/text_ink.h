#pragma once

#include <QImage>
#include <QLabel>
#include <QRect>

// Where a widget paints anything, drawn alone over a colour it never uses.
inline QRect inkRect(QWidget* w) {
  const QColor blank(1, 254, 3);
  QImage image(w->size(), QImage::Format_ARGB32);
  image.fill(blank);
  w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  QRect ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != blank.rgba()) ink |= QRect(x, y, 1, 1);
  return ink;
}

// A label's text drawn whole: as tall as a line of its font and as its text needs, its ink as tall as the same
// text on an unconstrained label (descenders and underscores included), and none of it
// hidden by a parent.
inline bool showsWholeText(QLabel* label) {
  QLabel free(label->text());
  free.setFont(label->font());
  free.setStyleSheet(label->styleSheet());
  free.ensurePolished();
  free.resize(free.sizeHint() + QSize(0, free.fontMetrics().lineSpacing()));
  const QRect shown = inkRect(label);
  const QRect whole = inkRect(&free);
  const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
  const bool tall = label->contentsRect().height() >= label->fontMetrics().lineSpacing() && label->height() >= needed;
  if (!tall || shown.height() < whole.height() || !label->visibleRegion().boundingRect().contains(shown)) {
    qWarning("%s: %dpx tall (line %d), ink %dpx (whole %dpx), visible %dpx", qPrintable(label->objectName()),
             label->contentsRect().height(), label->fontMetrics().lineSpacing(), shown.height(), whole.height(),
             label->visibleRegion().boundingRect().height());
    return false;
  }
  return true;
}
