/*
 * Draws a push button in one of four theme styles and swaps its label or icon for a progress ring
 * while work runs. Setters store the label, icon and busy state, and restyle() turns them, with
 * the theme and the enabled state, into a style sheet plus icon and ring colours. The ring is a
 * child outside any layout, so setBusy() and resizeEvent() both call placeRing() to position it.
 */
#include "app/screens/settings/site_form_button.h"

#include <QEvent>

#include "app/screens/settings/settings_parts.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

SiteFormButton::SiteFormButton(const QString& text, Kind kind, QWidget* parent)
    : QPushButton(text, parent), _kind(kind), _label(text) {
  setCursor(Qt::PointingHandCursor);
  setFont(uiFont(13.5, 600));
  setMinimumHeight(36);
  SettingsParts::followTheme(this, [this] { restyle(); });
}

// While a centred ring hides the label, the new text is only stored, and setBusy(false) puts it on
// the button.
void SiteFormButton::setLabel(const QString& text) {
  _label = text;
  if (!_busy || _ringForIconOnly) setText(text);
}

void SiteFormButton::setAppIcon(AppIcon icon, int size) {
  _icon = icon;
  _iconSize = size;
  setIconSize(QSize(size, size));
  restyle();
}

void SiteFormButton::setBusy(bool busy, int ringSize, bool ringForIconOnly) {
  _busy = busy;
  _ringForIconOnly = ringForIconOnly;
  setEnabled(!busy);
  // The ring is made on first use and then kept, so the ringSize of later calls has no effect.
  if (busy && !_ring) {
    _ring = new BusySpinner(ringSize, 2, this);
    _ring->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  if (_ring) _ring->setVisible(busy);
  // The ring takes the label's place, so the button keeps its width.
  if (busy && !_ringForIconOnly) setMinimumWidth(qMax(minimumWidth(), sizeHint().width()));
  // The text may be cleared only after the width was measured above, because sizeHint() shrinks
  // with an empty label.
  if (!_ringForIconOnly) setText(busy ? QString() : _label);
  // setEnabled() may already have restyled through changeEvent(), but a ring made in this call did
  // not exist then and still needs its colour.
  restyle();
  placeRing();
}

void SiteFormButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  // The style sheet switches the text colour by itself, but the icon and ring get a fixed colour
  // and must be given the other one here.
  if (event->type() == QEvent::EnabledChange) restyle();
}

void SiteFormButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  placeRing();
}

void SiteFormButton::placeRing() {
  if (!_ring) return;
  const QSize s = _ring->sizeHint();
  _ring->resize(s);
  if (_ringForIconOnly) _ring->move(14, (height() - s.height()) / 2);
  else _ring->move((width() - s.width()) / 2, (height() - s.height()) / 2);
}

void SiteFormButton::restyle() {
  const ThemeColors& t = ThemeColors::current();
  QColor fg, bg, border = Qt::transparent;
  switch (_kind) {
    case Kind::filled:
      fg = t.onPrimary;
      bg = t.primary;
      break;
    case Kind::tonal:
      fg = t.primary;
      bg = withAlpha(t.primary, 0.14);
      break;
    case Kind::outlined:
      fg = t.primary;
      bg = Qt::transparent;
      border = t.outline;
      break;
    case Kind::text:
      fg = t.primary;
      bg = Qt::transparent;
      break;
  }
  const QColor disabledFg = withAlpha(t.onSurface, 0.38);
  const QColor disabledBg = _kind == Kind::filled || _kind == Kind::tonal ? withAlpha(t.onSurface, 0.12) : QColor(Qt::transparent);
  // The arg() calls fill the numbers from the lowest up: text, background and border, then the
  // radius, then the hover and disabled colours. HexArgb keeps the alpha of the tints.
  setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: %4px;"
                               " padding: 0 16px; }"
                               "QPushButton:hover { background: %5; }"
                               "QPushButton:disabled { color: %6; background: %7; }")
                    .arg(fg.name(QColor::HexArgb), bg.name(QColor::HexArgb), border.name(QColor::HexArgb))
                    .arg(t.radius + 2)
                    .arg((_kind == Kind::filled ? bg.lighter(112) : withAlpha(fg, 0.08)).name(QColor::HexArgb),
                         disabledFg.name(QColor::HexArgb), disabledBg.name(QColor::HexArgb)));
  if (_icon) {
    const bool hideIcon = _busy && _ringForIconOnly;
    // A transparent icon of the same size keeps the label from shifting while the ring sits over
    // the icon's place.
    setIcon(hideIcon ? QIcon(iconPixmap(*_icon, Qt::transparent, _iconSize)) : makeIcon(*_icon, isEnabled() ? fg : disabledFg, _iconSize));
  }
  if (_ring) _ring->setColor(isEnabled() ? fg : disabledFg);
}
