/*
 * Shows a caption and a value on a painted rounded box, with a button that copies the value. The
 * string held in the field is what gets copied, while the label only displays it, so a value cut
 * off by the line limit is still copied whole. setMaxLines() and keepWhole() change the display
 * alone.
 */
#include "app/widgets/copy_field.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/state/notice.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

CopyField::CopyField(const QString& label, const QString& value, bool monospace, QWidget* parent)
    : QWidget(parent), _label(label), _value(value) {
  setObjectName(QStringLiteral("copyField"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 6, 8);
  row->setSpacing(6);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  auto* caption = plainLabel(label, this);
  caption->setObjectName(QStringLiteral("copyFieldLabel"));
  caption->setFont(uiFont(11, 700, 0.8));
  column->addWidget(caption);
  _valueLabel = plainLabel(value, this);
  _valueLabel->setObjectName(QStringLiteral("copyFieldValue"));
  QFont font = uiFont(12.5);
  if (monospace) {
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
  }
  _valueLabel->setFont(font);
  _valueLabel->setWordWrap(true);
  _valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  _valueLabel->setMaximumHeight(QFontMetrics(font).lineSpacing() * 2 + 2);
  // The value's own width is ignored, so a long one wraps within the field instead of widening it.
  _valueLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  column->addWidget(_valueLabel);
  row->addLayout(column, 1);
  _copy = new QToolButton(this);
  _copy->setObjectName(QStringLiteral("copyFieldCopy"));
  _copy->setToolTip(QStringLiteral("Copy"));
  _copy->setAccessibleName(QStringLiteral("Copy"));
  _copy->setAutoRaise(true);
  _copy->setCursor(Qt::PointingHandCursor);
  _copy->setIconSize(QSize(18, 18));
  row->addWidget(_copy, 0, Qt::AlignVCenter);
  followTheme(this, [this, caption] {
    const ThemeColors& t = ThemeColors::current();
    // Transparent labels let the rounded box from paintEvent() show behind the text.
    caption->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(t.muted().name()));
    _valueLabel->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(t.onSurface.name()));
    _copy->setIcon(makeIcon(AppIcon::contentCopy, t.muted(), 18));
    update();
  });
  connect(_copy, &QToolButton::clicked, this, &CopyField::copy);
}

void CopyField::setValue(const QString& value) {
  _value = value;
  _valueLabel->setText(value);
}

void CopyField::setMaxLines(int lines) {
  // Zero or less lifts the limit. Otherwise the height is the lines plus 2 pixels: three lines of
  // 17 give 53.
  _valueLabel->setMaximumHeight(lines <= 0 ? QWIDGETSIZE_MAX
                                           : QFontMetrics(_valueLabel->font()).lineSpacing() * lines + 2);
}

// Measures the value held now, so it belongs after setValue(), which does not measure again. As
// the label's width is ignored by the layout, the field's minimum is added up by hand: with a text
// of 200 and a button of 24, 12 + 202 + 6 + 24 + 6 = 250.
void CopyField::keepWhole() {
  _valueLabel->setWordWrap(false);
  const QMargins m = layout()->contentsMargins();
  const int text = QFontMetrics(_valueLabel->font()).horizontalAdvance(_value) + 2;
  setMinimumWidth(m.left() + text + layout()->spacing() + _copy->sizeHint().width() + m.right());
}

void CopyField::copy() {
  QApplication::clipboard()->setText(_value, QClipboard::Clipboard);
  // Without a notice area the value is still copied, just with no message.
  if (NoticeArea* area = NoticeArea::of(this)) area->showNotice(Notice::plain(_copied.isEmpty() ? _label + QStringLiteral(" copied") : _copied));
}

void CopyField::paintEvent(QPaintEvent*) {
  const ThemeColors& t = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(t.surfaceContainerHighest.isValid() ? t.surfaceContainerHighest : t.surface);
  p.drawRoundedRect(QRectF(rect()), 8, 8);
}
