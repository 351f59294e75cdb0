/*
 * Styles a push button from the current theme colours and swaps its label or icon for a spinner
 * while it is busy. restyle rebuilds the style sheet, the icon and the ring's colour together, and
 * runs again on theme, icon, busy and enabled changes. _label holds the real text, because the
 * button's own text is emptied while the ring stands in for it.
 */
#include "app/widgets/themed_button.h"

#include <QEvent>

#include "app/widgets/busy_spinner.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

ThemedButton::ThemedButton(const QString& text, Kind kind, QWidget* parent)
    : QPushButton(text, parent), _kind(kind), _label(text) {
  setCursor(Qt::PointingHandCursor);
  setFont(uiFont(13.5, 600));
  setMinimumHeight(kind == Kind::text ? 32 : 36);
  followTheme(this, [this] { restyle(); });
}

void ThemedButton::setLabel(const QString& text) {
  _label = text;
  // While a ring replaces the text, only _label changes; setBusy(false) then shows the new label.
  if (!_busy || ringForIcon()) setText(text);
}

void ThemedButton::setAppIcon(AppIcon icon, int size) {
  _icon = icon;
  _iconSize = size;
  setIconSize(QSize(size, size));
  restyle();
}

void ThemedButton::setBusy(bool busy) {
  if (busy == _busy) return;
  _busy = busy;
  setEnabled(!busy);
  if (busy && !_ring) {
    // Made on the first busy state and kept for later ones, so its size is fixed then: the icon's
    // size, or 16 without an icon.
    _ring = new BusySpinner(ringForIcon() ? _iconSize : 16, 2, this);
    _ring->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  if (_ring) _ring->setVisible(busy);
  // The width must be pinned before the text is emptied, since sizeHint depends on the text. With
  // an icon the label stays, so neither step is needed.
  if (!ringForIcon()) {
    // The ring takes the label's place; the button keeps its width.
    if (busy) setMinimumWidth(qMax(minimumWidth(), sizeHint().width()));
    setText(busy ? QString() : _label);
  }
  restyle();
  placeRing();
}

void ThemedButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) restyle();
}

void ThemedButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  placeRing();
}

void ThemedButton::placeRing() {
  if (!_ring) return;
  const QSize s = _ring->sizeHint();
  _ring->resize(s);
  if (ringForIcon()) _ring->move(14, (height() - s.height()) / 2);
  else _ring->move((width() - s.width()) / 2, (height() - s.height()) / 2);
}

void ThemedButton::restyle() {
  const ThemeColors& t = ThemeColors::current();
  QColor fg = t.primary, bg = Qt::transparent, border = Qt::transparent;
  if (_kind == Kind::filled) {
    fg = t.onPrimary;
    bg = t.primary;
  } else if (_kind == Kind::tonal) {
    bg = withAlpha(t.primary, 0.14);
  } else if (_kind == Kind::outlined) {
    border = t.outline;
  }
  const QColor disabledFg = withAlpha(t.onSurface, 0.38);
  const QColor disabledBg =
      _kind == Kind::filled || _kind == Kind::tonal ? withAlpha(t.onSurface, 0.12) : QColor(Qt::transparent);
  // The keyboard's place shows as a ring in the text colour.
  const QColor focus = _kind == Kind::filled ? withAlpha(t.onPrimary, 0.7) : t.primary;
  // Each arg call fills the lowest-numbered markers left: the first takes %1 to %3, the next %4,
  // the last %5 to %8. A new marker must keep that order. The disabled rule stands last so that it
  // wins over hover where both apply.
  setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: %4px;"
                               " padding: 0 16px; }"
                               "QPushButton:hover { background: %5; }"
                               "QPushButton:focus { border: 2px solid %8; }"
                               "QPushButton:disabled { color: %6; background: %7; }")
                    .arg(fg.name(QColor::HexArgb), bg.name(QColor::HexArgb), border.name(QColor::HexArgb))
                    .arg(t.radius + 2)
                    .arg((_kind == Kind::filled ? bg.lighter(112) : withAlpha(fg, 0.08)).name(QColor::HexArgb),
                         disabledFg.name(QColor::HexArgb), disabledBg.name(QColor::HexArgb), focus.name(QColor::HexArgb)));
  if (_icon) {
    // A transparent icon of the same size keeps the label from shifting while the ring is drawn in
    // its place.
    const bool hideIcon = _busy;
    setIcon(hideIcon ? QIcon(iconPixmap(*_icon, Qt::transparent, _iconSize))
                     : makeIcon(*_icon, isEnabled() ? fg : disabledFg, _iconSize));
  }
  if (_ring) _ring->setColor(isEnabled() ? fg : disabledFg);
}
