/*
 * Shows styled text whose height depends on the width it is given. The setters store the runs,
 * then ask for a new size and a repaint. Both sizeHint() and heightForWidth() go through
 * lineCount(), which measures the joined text, while painting hands over the separate runs with
 * the same line height and line limit.
 */
#include "app/widgets/elided_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "app/widgets/note_row_text_layouts.h"

ElidedLabel::ElidedLabel(const QFont& font, const QColor& color, int maxLines, QWidget* parent)
    : QWidget(parent), _font(font), _color(color), _maxLines(qMax(1, maxLines)),
      _layouts(std::make_unique<NoteRowTextLayouts>()) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Defined here, where NoteRowTextLayouts is complete: the header just declares it, and unique_ptr
// needs the full type to delete it.
ElidedLabel::~ElidedLabel() = default;

void ElidedLabel::setText(const QString& text) {
  QTextCharFormat format;
  format.setForeground(_color);
  setRuns({StyledRun{text, format}});
}

void ElidedLabel::setRuns(const QList<StyledRun>& runs) {
  _runs = runs;
  for (StyledRun& run : _runs)
    if (!run.format.hasProperty(QTextFormat::ForegroundBrush)) run.format.setForeground(_color);
  setAccessibleName(text());
  updateGeometry();
  update();
}

QString ElidedLabel::text() const {
  QString all;
  for (const StyledRun& run : _runs) all += run.text;
  return all;
}

// Rounded up to whole pixels: a font height of 16 gives 19.2, then 20.
double ElidedLabel::_lineHeight() const { return std::ceil(QFontMetricsF(_font).height() * 1.2); }

int ElidedLabel::lineCount(int width) const {
  const QString all = text();
  if (all.isEmpty()) return 0;
  if (_maxLines == 1 || QFontMetricsF(_font).horizontalAdvance(all) <= width) return 1;
  QTextLayout wrapped(all, _font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  wrapped.setTextOption(option);
  wrapped.beginLayout();
  int lines = 0;
  // Stops at the limit, so a long text is not laid out further than it can be shown.
  while (lines < _maxLines) {
    QTextLine line = wrapped.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    ++lines;
  }
  wrapped.endLayout();
  return qMax(1, lines);
}

int ElidedLabel::heightForWidth(int width) const { return int(lineCount(width) * _lineHeight()); }

QSize ElidedLabel::sizeHint() const {
  // Rounding up plus one pixel keeps the text from wrapping at its own hint: 100.4 becomes 102.
  // Beyond 320 the width is capped and the height may grow instead.
  const int width = int(std::ceil(QFontMetricsF(_font).horizontalAdvance(text()))) + 1;
  return QSize(qMin(width, 320), heightForWidth(qMin(width, 320)));
}

QSize ElidedLabel::minimumSizeHint() const { return QSize(20, int(_lineHeight())); }

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  _layouts->draw(&p, QPointF(0, 0), width(), _runs, _font, _lineHeight(), _maxLines);
}
