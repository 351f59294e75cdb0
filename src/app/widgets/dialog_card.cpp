/*
 * Builds the card of a modal dialog and opens it in a ModalLayer. Callers create the card, fill it
 * through content(), addText() and addButton(), then pass it to open(). There it gets its barrier,
 * shadow and position, and Enter is bound to pressDefault(). addButton() remembers the filled
 * button that pressDefault() falls back on.
 */
#include "app/widgets/dialog_card.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/util/shown_text.h"
#include "app/widgets/key_bindings.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {
// Written as #AARRGGBB, so the alpha of see-through hover and focus colours is kept.
QString css(const QColor& c) { return c.name(QColor::HexArgb); }

// Wrapped text narrower than the card: a layout asks its height at the card's width, where it
// takes fewer lines than at its own, and the card then cuts it and what follows.
class CappedLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // With a maximum width of 320 in a column 400 wide, the layout asks for the height at 400 but
  // gets the one for 320, the width the text really wraps at.
  int heightForWidth(int width) const override { return QLabel::heightForWidth(std::min(width, maximumWidth())); }
};
}  // namespace

DialogCard::DialogCard(const QString& title, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("dialogCard"));
  // The corners outside the rounded rectangle drawn in paintEvent() stay see-through.
  setAttribute(Qt::WA_TranslucentBackground);
  const ThemeColors& theme = ThemeColors::current();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 22, 24, 18);
  outer->setSpacing(0);
  // Dialogs name notes, tags and servers by their own texts.
  auto* heading = plainLabel(withoutBidiControls(title), this);
  heading->setObjectName(QStringLiteral("dialogTitle"));
  heading->setFont(uiFont(15, 700, -0.2));
  heading->setStyleSheet(QStringLiteral("color: %1;").arg(css(theme.onSurface)));
  outer->addWidget(heading);
  outer->addSpacing(14);
  // Deleting the heading also takes its item out of the layout, so index 0 is then the 14 px
  // spacing, which goes next. In the other order takeAt(0) would remove the heading's item and
  // leave the gap.
  if (title.isEmpty()) {
    delete heading;
    delete outer->takeAt(0);
  }
  _content = new QVBoxLayout;
  _content->setSpacing(0);
  outer->addLayout(_content);
  outer->addSpacing(20);
  _buttons = new QHBoxLayout;
  _buttons->setSpacing(8);
  // The stretch comes first and pushes the buttons added after it to the right.
  _buttons->addStretch(1);
  outer->addLayout(_buttons);
  // open() reads this name back as the label of the layer.
  setAccessibleName(title);
}

QPushButton* DialogCard::addButton(const QString& text, bool filled, bool destructive, QSize minimum) {
  const ThemeColors& theme = ThemeColors::current();
  auto* button = new QPushButton(text, this);
  button->setMinimumSize(minimum);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(uiFont(13, 600));
  const int radius = int(theme.radius);
  if (filled) {
    const QColor bg = destructive ? theme.error : theme.primary;
    const QColor fg = destructive ? theme.onError : theme.onPrimary;
    // Each arg() call fills the lowest numbers still open, so the calls must keep the order of the
    // places: both colours, radius, hover colour, focus border.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                                         " padding: 0 16px; } QPushButton:hover { background: %4; }"
                                         " QPushButton:focus { border: 2px solid %5; }")
                              .arg(css(bg), css(fg)).arg(radius)
                              .arg(css(bg.lighter(110)), css(withAlpha(fg, 0.6))));
  } else {
    // Hover and focus share place %3, so one argument fills both.
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                                         " border-radius: %2px; padding: 0 12px; } QPushButton:hover { background: %3; }"
                                         " QPushButton:focus { background: %3; }")
                              .arg(css(theme.primary)).arg(radius).arg(css(withAlpha(theme.primary, 0.1))));
  }
  _buttons->addWidget(button);
  // With several filled buttons, the one added last is the default for Enter.
  if (filled) _primary = button;
  return button;
}

// Plain text format shows markup in a user's text as it is typed instead of rendering it.
QLabel* DialogCard::addText(const QString& text, int maxWidth) {
  auto* label = new CappedLabel(this);
  label->setTextFormat(Qt::PlainText);
  label->setText(withoutBidiControls(text));
  label->setWordWrap(true);
  label->setMaximumWidth(maxWidth);
  label->setFont(uiFont(13));
  label->setStyleSheet(QStringLiteral("color: %1;").arg(css(ThemeColors::current().muted())));
  _content->addWidget(label);
  return label;
}

void DialogCard::setCornerRadius(qreal radius) {
  _radius = radius;
  update();
}

void DialogCard::paintEvent(QPaintEvent*) {
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(theme.outline, 1));
  p.setBrush(theme.surface);
  // The inset of half a pixel centres the 1 px pen on whole pixels and keeps the border inside the
  // widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
}

// With focus on Cancel, Enter clicks Cancel; with focus in a text field, or on a button outside
// this card, it clicks the filled one. A disabled button is not clicked, and a card without a
// filled button then ignores the key.
void DialogCard::pressDefault() {
  auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
  QPushButton* button = focused && isAncestorOf(focused) ? focused : _primary;
  if (button && button->isEnabled()) button->click();
}

ModalLayer* DialogCard::open(QWidget* context, DialogCard* card, std::function<void(std::optional<int>)> closed,
                             bool outsideCancels, bool overContext) {
  ModalLayer::Style style;
  style.dismissible = outsideCancels;
  style.barrier = QColor(0, 0, 0, 138);
  style.label = card->accessibleName();
  style.shadow = QColor(0, 0, 0, 70);
  style.shadowOffsetY = 6;
  style.shadowBlurRadius = 24;
  style.cornerRadius = 14;
  // The layer calls the function below with the sizes of window and content. `over` is null unless
  // `overContext` was asked for, and also turns null if that widget is deleted, which brings back
  // centring on the window.
  ModalLayer* layer = ModalLayer::open(
      context, card, style,
      [over = QPointer<QWidget>(overContext ? context : nullptr)](const QSize& window, const QSize& content) {
        const QRect inside(QPoint(0, 0), window);
        // Leaves 24 on each side: content of 900 x 300 in a window of 800 x 600 becomes 752 x 300.
        QRect r(QPoint(0, 0), content.boundedTo(window - QSize(48, 48)));
        if (over && over->window()) {
          // The centre is taken in window coordinates, then clamped. In a window 800 wide, a card
          // of 300 centred on x = 780 would start near 630; the limit 800 - 24 - 300 moves it to
          // 476.
          r.moveCenter(QRect(over->mapTo(over->window(), QPoint(0, 0)), over->size()).center());
          // Kept 24 from the window's edges, as a card centred on the window is.
          r.moveLeft(qBound(24, r.left(), qMax(24, inside.width() - 24 - r.width())));
          r.moveTop(qBound(24, r.top(), qMax(24, inside.height() - 24 - r.height())));
        } else {
          r.moveCenter(inside.center());
        }
        return r;
      },
      std::move(closed));
  // Enter is the layer's own binding: it wins over a field's Return, as Escape does.
  auto* keys = new KeyBindings(layer);
  // Qt::Key_Return is the main key and Qt::Key_Enter the one on the keypad; both need a binding.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
    keys->add(plainActivator(key), [card = QPointer<DialogCard>(card)] {
      if (card) card->pressDefault();
    });
  return layer;
}
