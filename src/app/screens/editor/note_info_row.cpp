/*
 * Measures and paints a label with a wrapping value beside it. The height and the painting both
 * come from valueRect(), so the text fits the height reported for the same width. A row without an
 * action is a disabled button, which stops clicks and also turns off the hover fill.
 */
#include "app/screens/editor/note_info_row.h"

#include <QPainter>

#include "app/screens/editor/editor_layout.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {
QFont labelFont() { return uiFont(12.5); }
QFont valueFont() { return uiFont(12.5, 600); }
}  // namespace

NoteInfoRow::NoteInfoRow(const QString& label, const QString& value, bool tappable, bool last, QWidget* parent)
    : QAbstractButton(parent), _label(label), _value(value), _last(last) {
  setObjectName(QStringLiteral("noteInfoRow"));
  setAccessibleName(label);
  setAccessibleDescription(value);
  setEnabled(tappable);
  if (tappable) setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void NoteInfoRow::setValue(const QString& value) {
  _value = value;
  setAccessibleDescription(value);
  // A new value may wrap to a different number of lines, so the layout must ask for the height
  // again.
  updateGeometry();
  update();
}

// For instance, with an inset of 16, a gap of 12 and a label 60 wide, the value starts at 88 and a
// row 300 wide leaves it 196. The width never drops below 10.
QRect NoteInfoRow::valueRect(int width) const {
  const int labelWidth = QFontMetrics(labelFont()).horizontalAdvance(_label);
  const int left = EditorLayout::kInfoRowInsetX + labelWidth + EditorLayout::kInfoRowGap;
  const int available = qMax(10, width - EditorLayout::kInfoRowInsetX - left);
  // The height of 10000 is only there to leave room for wrapping.
  const QRect bound = QFontMetrics(valueFont()).boundingRect(QRect(0, 0, available, 10000),
                                                             Qt::AlignRight | Qt::TextWordWrap, _value);
  // At least one label line high, so an empty value does not collapse the row.
  return QRect(left, EditorLayout::kInfoRowInsetY, available,
               qMax(bound.height(), QFontMetrics(labelFont()).height()));
}

int NoteInfoRow::heightForWidth(int width) const {
  return valueRect(width).height() + 2 * EditorLayout::kInfoRowInsetY;
}

QSize NoteInfoRow::sizeHint() const { return QSize(300, heightForWidth(300)); }

void NoteInfoRow::paintEvent(QPaintEvent*) {
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(this);
  if (isEnabled() && underMouse()) p.fillRect(rect(), withAlpha(theme.onSurface, 0.05));
  p.setFont(labelFont());
  p.setPen(theme.muted());
  p.drawText(QRect(EditorLayout::kInfoRowInsetX, EditorLayout::kInfoRowInsetY, width(),
                   QFontMetrics(labelFont()).height()),
             Qt::AlignLeft | Qt::AlignTop, _label);
  p.setFont(valueFont());
  p.setPen(theme.onSurface);
  p.drawText(valueRect(width()), Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap, _value);
  if (!_last) {
    QPen rule(withAlpha(theme.outline, 0.5), 0.5);
    p.setPen(rule);
    p.drawLine(QPointF(0, height() - 0.25), QPointF(width(), height() - 0.25));
  }
}
