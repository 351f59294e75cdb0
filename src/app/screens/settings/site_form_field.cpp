/*
 * Builds a captioned, framed text input that is either a QLineEdit or a QPlainTextEdit, and hides
 * the difference behind text(), setText() and two signals. The line count given to the constructor
 * decides which editor exists, and the other pointer stays null, so the accessors branch on _line.
 * Typing reaches the owner as textEdited(), while text set from code stays silent in both forms.
 * Colours come from restyle(), which also runs when the field is enabled or disabled.
 */
#include "app/screens/settings/site_form_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/widgets/follow_theme.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

SiteFormField::SiteFormField(const QString& label, const QString& hint, int lines, QWidget* parent)
    : QWidget(parent), _label(label) {
  setAccessibleName(label);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  _caption = plainLabel(label, this);
  _caption->setObjectName(QStringLiteral("fieldLabel"));
  _caption->setFont(uiFont(12, 600));
  column->addWidget(_caption);
  _frame = new QWidget(this);
  _frame->setObjectName(QStringLiteral("fieldFrame"));
  _frame->setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(_frame);
  row->setContentsMargins(10, 0, 10, 0);
  row->setSpacing(4);
  // A count of 1 or less, zero included, gives the one-line form. Only this form has a suffix and
  // emits submitted().
  if (lines <= 1) {
    _line = new QLineEdit(_frame);
    _line->setPlaceholderText(hint);
    _line->setAccessibleName(label);
    _line->setFont(uiFont(14));
    _line->setFrame(false);
    _line->setMinimumHeight(40);
    row->addWidget(_line, 1);
    _suffix = plainLabel(_frame);
    _suffix->setObjectName(QStringLiteral("fieldSuffix"));
    _suffix->setFont(uiFont(14));
    _suffix->hide();
    row->addWidget(_suffix);
    connect(_line, &QLineEdit::textEdited, this, &SiteFormField::textEdited);
    connect(_line, &QLineEdit::returnPressed, this, &SiteFormField::submitted);
  } else {
    _area = new QPlainTextEdit(_frame);
    _area->setPlaceholderText(hint);
    _area->setAccessibleName(label);
    _area->setFont(uiFont(14));
    _area->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the next control instead of typing a tab character, as it does in a one-line
    // field.
    _area->setTabChangesFocus(true);
    _area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int lineHeight = QFontMetrics(_area->font()).lineSpacing();
    // The height is fixed, so longer text scrolls: with a line spacing of 17 pixels, 3 lines give
    // 17 * 3 + 18 = 69 pixels.
    _area->setFixedHeight(lineHeight * lines + 18);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(_area, 1);
    connect(_area, &QPlainTextEdit::textChanged, this, &SiteFormField::textEdited);
  }
  column->addWidget(_frame);
  followTheme(this, [this] { restyle(); });
}

QWidget* SiteFormField::editor() const { return _line ? static_cast<QWidget*>(_line) : _area; }

QString SiteFormField::text() const { return _line ? _line->text() : _area->toPlainText(); }

void SiteFormField::setText(const QString& text) {
  if (_line) {
    _line->setText(text);
  } else {
    // QPlainTextEdit emits textChanged for text set from code too, so it is blocked here.
    // QLineEdit::textEdited fires only for the user's edits and needs no blocker.
    const QSignalBlocker quiet(_area);
    _area->setPlainText(text);
  }
}

// A multi-line field ignores the suffix; an empty one hides the label, so it takes no room in the
// row.
void SiteFormField::setSuffix(const QString& suffix) {
  if (!_suffix) return;
  _suffix->setText(suffix);
  _suffix->setVisible(!suffix.isEmpty());
}

// isHidden() asks whether the label itself was hidden. isVisible() would also be false while the
// form is not on screen, and the suffix would then read as empty.
QString SiteFormField::suffix() const { return _suffix && !_suffix->isHidden() ? _suffix->text() : QString(); }

void SiteFormField::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) restyle();
}

// The frame's rules are tied to the object name fieldFrame, so renaming the frame would drop its
// border and the editor's colours. The disabled look dims only the typed text; the caption and
// suffix stay muted.
void SiteFormField::restyle() {
  const ThemeColors& t = ThemeColors::current();
  const QColor text = isEnabled() ? t.onSurface : withAlpha(t.onSurface, 0.38);
  _caption->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(t.muted().name(QColor::HexArgb)));
  _frame->setStyleSheet(QStringLiteral("#fieldFrame { border: 1px solid %1; border-radius: %2px; background: transparent; }"
                                       "#fieldFrame QLineEdit, #fieldFrame QPlainTextEdit { color: %3; background: transparent;"
                                       " border: none; selection-background-color: %4; }")
                            .arg(t.outline.name(QColor::HexArgb))
                            .arg(t.radius + 1)
                            .arg(text.name(QColor::HexArgb), withAlpha(t.primary, 0.35).name(QColor::HexArgb)));
  if (_suffix)
    _suffix->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(t.muted().name(QColor::HexArgb)));
}
