/*
 * Lays out a preference as two wrapped texts beside a control and makes the texts part of the
 * control's click area. The labels let the mouse through to the row, whose release handler then
 * clicks the control if it is a button. Other kinds of control are only placed and named.
 */
#include "app/screens/settings/settings_pref_row.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/widgets/follow_theme.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {
QLabel* rowLabel(const QString& text, const QFont& font, bool muted, QWidget* parent) {
  auto* l = plainLabel(text, parent);
  l->setFont(font);
  l->setWordWrap(true);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  l->setAttribute(Qt::WA_TransparentForMouseEvents);
  followTheme(l, [l, muted] {
    const ThemeColors& t = ThemeColors::current();
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg((muted ? t.muted() : t.onSurface).name()));
  });
  return l;
}
}  // namespace

SettingsPrefRow::SettingsPrefRow(const QString& title, const QString& subtitle, QWidget* control, bool controlFirst,
                                 QWidget* parent)
    : QWidget(parent), _control(control) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 6, 0, 6);
  row->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(rowLabel(title, uiFont(14), false, this));
  _subtitle = rowLabel(subtitle, uiFont(12.5), true, this);
  _subtitle->setObjectName(QStringLiteral("prefSubtitle"));
  texts->addWidget(_subtitle);
  // The row takes ownership of the control, which must not be null. The title becomes its
  // accessible name, since the visible text is in a separate label.
  control->setParent(this);
  control->setAccessibleName(title);
  // A leading control lines up with the top of the texts, beside the title; a trailing one is
  // centred on the full height of the row.
  if (controlFirst) {
    row->addWidget(control, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
  } else {
    row->addLayout(texts, 1);
    row->addWidget(control, 0, Qt::AlignVCenter);
  }
}

QString SettingsPrefRow::subtitle() const { return _subtitle->text(); }
void SettingsPrefRow::setSubtitle(const QString& text) { _subtitle->setText(text); }

void SettingsPrefRow::mouseReleaseEvent(QMouseEvent* event) {
  // The cast gives null for a control that is not a button, and the click then does nothing here.
  // A button handles clicks on itself, so those do not come through the row and toggle it twice.
  auto* button = qobject_cast<QAbstractButton*>(_control);
  if (button && button->isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    button->click();
  QWidget::mouseReleaseEvent(event);
}
