/*
 * Shows a menu of actions as a card in a modal layer. showActionsPopupIndexed() builds an
 * ActionsCard, which creates one PopupRow per action, measures the rows and stacks them. Rows
 * compute their own wrapped height and paint themselves, while the card draws the title and
 * dividers. Keys reach ActionsCard::navigate() either from the focused row or through the event
 * filter on the layer. A click on a row travels as its index through chosen() to the layer's
 * finish().
 */
#include "app/widgets/actions_popup.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

#include "app/util/popup_placement.h"
#include "app/widgets/accessible_role.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {
QFont labelFont() { return uiFont(13, 500, -0.1); }
QFont subtitleFont() { return uiFont(11, 400); }
QFont titleFont() { return uiFont(11.5, 700, 0.1); }

}  // namespace

PopupRow::PopupRow(const PopupAction<int>& action, QWidget* parent) : HoverButton(parent), _action(action) {
  setAccessibleRole(this, QAccessible::MenuItem);
  setText(action.label);
  setAccessibleName(action.label);
  if (action.subtitle) setAccessibleDescription(*action.subtitle);
  setCursor(Qt::PointingHandCursor);
  // Tab focus only: a mouse press does not move the focus to the row.
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_Hover);
}

// The width left for text once padding, icon and trailing icon are taken off. It mirrors
// naturalWidth(), so a change to the spacing has to be made in both, and in paintEvent(). The
// minimum of 1 keeps the wrapping rectangle from having no width or a negative one.
int PopupRow::textWidth(int width) const {
  int w = width - 2 * WidgetsLayout::kPopupPadH;
  if (_action.icon) w -= WidgetsLayout::kPopupIcon + WidgetsLayout::kPopupGap;
  if (_action.trailing) w -= WidgetsLayout::kPopupGap + WidgetsLayout::kPopupTrailing;
  return qMax(1, w);
}

int PopupRow::naturalWidth() const {
  int text = QFontMetrics(labelFont()).horizontalAdvance(_action.label);
  if (_action.subtitle) text = qMax(text, QFontMetrics(subtitleFont()).horizontalAdvance(*_action.subtitle));
  // The extra pixel makes the text box slightly wider than the measured text, so a row at its
  // natural width has room to stay on one line.
  int w = 2 * WidgetsLayout::kPopupPadH + text + 1;
  if (_action.icon) w += WidgetsLayout::kPopupIcon + WidgetsLayout::kPopupGap;
  if (_action.trailing) w += WidgetsLayout::kPopupGap + WidgetsLayout::kPopupTrailing;
  return w;
}

int PopupRow::heightForWidth(int width) const {
  const int tw = textWidth(width);
  // The height of 10000 is only generous room for wrapping; boundingRect() returns the height the
  // text really takes.
  int h = QFontMetrics(labelFont()).boundingRect(QRect(0, 0, tw, 10000), Qt::TextWordWrap, _action.label).height();
  if (_action.subtitle)
    h += 1 + QFontMetrics(subtitleFont()).boundingRect(QRect(0, 0, tw, 10000), Qt::TextWordWrap, *_action.subtitle)
                 .height();
  // A one-line label may be lower than the icon, so the icon's height is the minimum, even for
  // rows without one.
  return 2 * WidgetsLayout::kPopupPadV + qMax(h, WidgetsLayout::kPopupIcon);
}

QSize PopupRow::sizeHint() const {
  // A row wider than the maximum is cut to it, and heightForWidth() then allows for the wrapped
  // lines.
  const int w = qBound(WidgetsLayout::kPopupMinWidth, naturalWidth(), WidgetsLayout::kPopupMaxWidth);
  return QSize(w, heightForWidth(w));
}

void PopupRow::paintEvent(QPaintEvent*) {
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // State layer: the usual hover, focus and press tints of the on-surface colour.
  double tint = 0;
  // The first match wins: a press or focus gives 0.12 even while the pointer is over the row, and
  // hover alone gives 0.08.
  if (isDown()) tint = 0.12;
  else if (hasFocus()) tint = 0.12;
  else if (hovered()) tint = 0.08;
  if (tint > 0) p.fillRect(rect(), withAlpha(theme.onSurface, tint));

  const QColor labelColor = _action.destructive ? theme.error : theme.onSurface;
  const QColor iconColor = _action.destructive ? theme.error : theme.muted();
  const QColor trailingColor = _action.destructive ? theme.error : theme.primary;
  int x = WidgetsLayout::kPopupPadH;
  const int tw = textWidth(width());
  // Measured with the same font, width and flags as in heightForWidth(), so the painted text fits
  // the height the card gave the row.
  const int labelH = QFontMetrics(labelFont()).boundingRect(QRect(0, 0, tw, 10000), Qt::TextWordWrap, _action.label).height();
  int textH = labelH;
  int subH = 0;
  if (_action.subtitle) {
    subH = QFontMetrics(subtitleFont()).boundingRect(QRect(0, 0, tw, 10000), Qt::TextWordWrap, *_action.subtitle).height();
    textH += 1 + subH;
  }
  // Label and subtitle are centred as one block, with the one-pixel gap counted in textH.
  const int top = (height() - textH) / 2;
  if (_action.icon) {
    paintIcon(p,
              QRectF(x, (height() - WidgetsLayout::kPopupIcon) / 2.0, WidgetsLayout::kPopupIcon,
                     WidgetsLayout::kPopupIcon),
              *_action.icon, iconColor);
    x += WidgetsLayout::kPopupIcon + WidgetsLayout::kPopupGap;
  }
  p.setFont(labelFont());
  p.setPen(labelColor);
  p.drawText(QRect(x, top, tw, labelH), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, _action.label);
  if (_action.subtitle) {
    p.setFont(subtitleFont());
    p.setPen(theme.muted());
    p.drawText(QRect(x, top + labelH + 1, tw, subH), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, *_action.subtitle);
  }
  if (_action.trailing)
    paintIcon(p,
              QRectF(width() - WidgetsLayout::kPopupPadH - WidgetsLayout::kPopupTrailing,
                     (height() - WidgetsLayout::kPopupTrailing) / 2.0, WidgetsLayout::kPopupTrailing,
                     WidgetsLayout::kPopupTrailing),
              *_action.trailing, trailingColor);
}

void PopupRow::keyPressEvent(QKeyEvent* event) {
  // The card sees the key first, so arrows and letters move between rows before the button can act
  // on them.
  if (auto* card = qobject_cast<ActionsCard*>(parentWidget()); card && card->navigate(*event)) return;
  // QAbstractButton presses on Space by itself; Return and Enter are added here.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

ActionsCard::ActionsCard(const std::optional<QString>& title, const QList<PopupAction<int>>& rows, QWidget* parent)
    : GlassCard(parent), _title(title) {
  setObjectName(QStringLiteral("actionsCard"));
  setAccessibleRole(this, QAccessible::PopupMenu);
  int natural = 0;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    auto* row = new PopupRow(rows[i], this);
    // Captures the position in `rows`, so the receiver gets an index into the list it passed in.
    connect(row, &QAbstractButton::clicked, this, [this, i] { emit chosen(int(i)); });
    _rows << row;
    natural = qMax(natural, row->naturalWidth());
  }
  _width = qBound(WidgetsLayout::kPopupMinWidth, natural, WidgetsLayout::kPopupMaxWidth);
  // Needs `_width`, and so comes after all rows are measured. resizeEvent() repeats it for the
  // size the card is given.
  layoutRows(_width, true);
}

// Moves the focus for a menu key and returns true when the key is used up. False lets the caller
// pass the key on, as for Tab, Space, Return or a combination with Ctrl, Alt or Meta.
bool ActionsCard::navigate(const QKeyEvent& event) {
  if (_rows.isEmpty() || event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
    return false;
  const int count = int(_rows.size());
  int current = -1;
  for (int i = 0; i < count; ++i)
    if (_rows[i]->hasFocus()) current = i;
  bool shift = event.modifiers() & Qt::ShiftModifier;
  int target = -1;
  switch (event.key()) {
    case Qt::Key_Down: target = current < 0 ? 0 : (current + 1) % count; break;
    // Adding count keeps the remainder from going negative: from row 0 of 4, (0 + 4 - 1) % 4 = 3
    // wraps to the last row. Without a focused row, Up starts at the last and Down at the first.
    case Qt::Key_Up: target = current < 0 ? count - 1 : (current + count - 1) % count; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = count - 1; break;
    default: {
      const QString typed = event.text();
      if (typed.size() != 1 || !typed.at(0).isLetterOrNumber()) return false;
      // The search starts after the focused row and ends with that row itself, so repeating a
      // letter steps through the rows that begin with it. With 4 rows and row 2 focused it tries
      // 3, 0, 1, 2; with no focus, current is -1 and it starts at 0.
      for (int step = 1; step <= count && target < 0; ++step) {
        const int i = (current + step + count) % count;
        if (_rows[i]->text().startsWith(typed, Qt::CaseInsensitive)) target = i;
      }
      if (target < 0) return true;  // no row starts so; the key is still the menu's
      // Shift may be part of typing a capital letter, so it must not reject the match below.
      shift = false;
    }
  }
  // Shift with an arrow, Home or End is not a menu key.
  if (shift) return false;
  _rows[target]->setFocus(Qt::TabFocusReason);
  return true;
}

// Watches the layer, where keys arrive while no row has the focus. Returning true stops the event
// there.
bool ActionsCard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && navigate(*static_cast<QKeyEvent*>(event))) return true;
  return GlassCard::eventFilter(watched, event);
}

// Stacks title, dividers and rows and returns the total height. With `apply` false it only
// measures, leaving row geometry and `_dividersAt` alone.
int ActionsCard::layoutRows(int width, bool apply) {
  int y = 0;
  QList<int> dividers;
  if (_title) {
    y +=
        WidgetsLayout::kPopupTitleTop + QFontMetrics(titleFont()).height() + WidgetsLayout::kPopupTitleBottom;
    dividers << y;
    y += 1;
  }
  for (PopupRow* row : _rows) {
    // A divider takes a pixel of height of its own, so the row below starts under the line and
    // does not cover it.
    if (row->action().dividerBefore) {
      dividers << y;
      y += 1;
    }
    const int h = row->heightForWidth(width);
    if (apply) row->setGeometry(0, y, width, h);
    y += h;
  }
  if (apply) _dividersAt = dividers;
  return y;
}

QSize ActionsCard::sizeHint() const {
  // The const_cast is needed because layoutRows() can also move rows; passing false keeps this
  // call from changing anything.
  return QSize(_width, const_cast<ActionsCard*>(this)->layoutRows(_width, false));
}

void ActionsCard::resizeEvent(QResizeEvent* event) {
  // The actual width may differ from `_width`; rows then wrap differently and the divider
  // positions have to be computed again.
  layoutRows(width(), true);
  GlassCard::resizeEvent(event);
}

void ActionsCard::paintEvent(QPaintEvent* event) {
  GlassCard::paintEvent(event);
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(this);
  for (int y : _dividersAt) p.fillRect(QRect(0, y, width(), 1), GlassCard::dividerColor(theme.dark));
  if (_title) {
    p.setFont(titleFont());
    p.setPen(theme.muted());
    const QFontMetrics fm(titleFont());
    const QRect box(WidgetsLayout::kPopupTitleSide, WidgetsLayout::kPopupTitleTop,
                    width() - 2 * WidgetsLayout::kPopupTitleSide, fm.height());
    // The title has one line of height in layoutRows(), so a long one is elided, whereas row texts
    // wrap.
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(*_title, Qt::ElideRight, box.width()));
  }
}

ModalLayer* showActionsPopupIndexed(QWidget* context, const QList<PopupAction<int>>& rows,
                                    const PopupOptions& options, std::function<void(std::optional<int>)> done) {
  auto* card = new ActionsCard(options.title, rows);
  const bool dark = ThemeColors::current().dark;
  ModalLayer::Style style;
  style.barrier = QColor(0, 0, 0, qRound(0.08 * 255));
  style.label = options.title.value_or(QStringLiteral("Menu"));
  style.shadow = QColor(0, 0, 0, qRound((dark ? 0.5 : 0.18) * 255));
  style.shadowOffsetY = 10;
  style.shadowBlurRadius = 28;
  style.cornerRadius = WidgetsLayout::kGlassRadius;
  // The scaling style depends on an anchor point; an anchorRect alone does not turn it on.
  style.scaleFromTopLeft = options.anchor.has_value();
  style.keepBackdrop = true;
  // Copied so that the placement function holds its own values and does not refer to the caller's
  // `options`.
  const auto anchor = options.anchor;
  const auto anchorRect = options.anchorRect;
  ModalLayer* layer = ModalLayer::open(
      context, card, style,
      [anchor, anchorRect](const QSize& window, const QSize& content) {
        return placePopup(QSizeF(window), QSizeF(content), anchor, anchorRect).card.toRect();
      },
      std::move(done));
  // With `layer` as the context object, the connection ends when the layer is destroyed.
  QObject::connect(card, &ActionsCard::chosen, layer, [layer](int index) { layer->finish(index); });
  // The layer holds the focus until a row takes it: the menu's keys work from there too.
  layer->installEventFilter(card);
  return layer;
}
