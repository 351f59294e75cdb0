/*
 * Builds the formatting bar from the static table in items(): a sideways-scrolling strip of
 * buttons, then an optional keyboard button at the right end. A click leaves through one of the
 * callbacks given to the constructor, with the Table button opening a popup first, whose chosen
 * row goes out through the same command callback. State comes back through setActiveMarks, which
 * stores the set of marks and has _paintButtons recolour the row. The button list is filled once
 * in the constructor and pairs each button with the mark that lights it, so painting and the
 * lookups by label work from that list.
 */
#include "app/screens/editor/editor_toolbar.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include "app/widgets/actions_popup.h"
#include "app/widgets/theme_colors.h"

namespace {


// Fixes just the width, so the layout around the line decides its height through its margins.
QFrame* toolbarDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedWidth(1);
  line->setStyleSheet(QStringLiteral("background: %1;").arg(ThemeColors::current().outline.name(QColor::HexArgb)));
  return line;
}

// A line with its space around it, inside a row.
void addToolbarDivider(QHBoxLayout* row, QWidget* parent, int side, int inset) {
  // The wrapper turns side and inset into margins. With side 4 and inset 11 the box is 4 + 1 + 4 =
  // 9 px wide, and in the 44 px bar the line is 44 - 22 = 22 px tall.
  auto* box = new QWidget(parent);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(side, inset, side, inset);
  layout->addWidget(toolbarDivider(box));
  row->addWidget(box);
}

}  // namespace

// Built on the first call and shared from then on, so the returned reference stays valid. An empty
// entry becomes a divider. Outdent and Indent have a command but no active key, so they never
// light; Table and Attach have neither and are wired by their label in the constructor. A changed
// label for those two, or for Bold, Italic or Strikethrough, must be changed there too.
const QList<EditorToolbar::Item>& EditorToolbar::items() {
  static const QList<Item> list = {
      {QStringLiteral("Outdent"), QStringLiteral("⇤"), QStringLiteral("outdent"), {}},
      {QStringLiteral("Indent"), QStringLiteral("⇥"), QStringLiteral("indent"), {}},
      {},
      {QStringLiteral("Heading"), QStringLiteral("#"), QStringLiteral("heading"), QStringLiteral("heading")},
      {},
      {QStringLiteral("Bold"), QStringLiteral("B"), QStringLiteral("bold"), QStringLiteral("bold")},
      {QStringLiteral("Italic"), QStringLiteral("I"), QStringLiteral("italic"), QStringLiteral("italic")},
      {QStringLiteral("Strikethrough"), QStringLiteral("S"), QStringLiteral("strike"), QStringLiteral("strike")},
      {QStringLiteral("Highlight"), QStringLiteral("✎"), QStringLiteral("highlight"), QStringLiteral("highlight")},
      {},
      {QStringLiteral("List"), QStringLiteral("≡"), QStringLiteral("bullet"), QStringLiteral("bullet")},
      {QStringLiteral("Checklist"), QStringLiteral("☑"), QStringLiteral("checkbox"), QStringLiteral("checkbox")},
      {QStringLiteral("Quote"), QStringLiteral("❝"), QStringLiteral("quote"), QStringLiteral("quote")},
      {},
      {QStringLiteral("Link"), QStringLiteral("⊶"), QStringLiteral("link"), QStringLiteral("link")},
      {QStringLiteral("Code block"), QStringLiteral("</>"), QStringLiteral("codeblock"), QStringLiteral("codeblock")},
      {QStringLiteral("Table"), QStringLiteral("▦"), {}, {}},
      {QStringLiteral("Attach"), QStringLiteral("⌇"), {}, {}},
      {},
      {QStringLiteral("Markdown source"), QStringLiteral("{ }"), QStringLiteral("source"), QStringLiteral("source")},
  };
  return list;
}

// The first string is sent as the command when its row is chosen, and tableIcon picks the mark
// from its exact text or prefix. A new command therefore needs a look at tableIcon as well.
const QList<std::pair<QString, QString>>& EditorToolbar::tableCommands() {
  static const QList<std::pair<QString, QString>> list = {
      {QStringLiteral("table"), QStringLiteral("Insert table")},
      {QStringLiteral("table-row-below"), QStringLiteral("Add row below")},
      {QStringLiteral("table-row-above"), QStringLiteral("Add row above")},
      {QStringLiteral("table-col-right"), QStringLiteral("Add column right")},
      {QStringLiteral("table-col-left"), QStringLiteral("Add column left")},
      {QStringLiteral("table-del-row"), QStringLiteral("Delete row")},
      {QStringLiteral("table-del-col"), QStringLiteral("Delete column")},
      {QStringLiteral("table-toggle-header"), QStringLiteral("Toggle header row")},
      {QStringLiteral("table-align-left"), QStringLiteral("Align left")},
      {QStringLiteral("table-align-center"), QStringLiteral("Align center")},
      {QStringLiteral("table-align-right"), QStringLiteral("Align right")},
      {QStringLiteral("table-delete"), QStringLiteral("Delete table")},
  };
  return list;
}

EditorToolbar::EditorToolbar(std::function<void(const QString&)> command, std::function<void()> attach,
                             std::function<void()> dismissed, QWidget* parent)
    : QFrame(parent), _command(std::move(command)), _attach(std::move(attach)), _dismissed(std::move(dismissed)) {
  const ThemeColors& theme = ThemeColors::current();
  setObjectName(QStringLiteral("editorToolbar"));
  setFixedHeight(kHeight);
  setMaximumWidth(kMaxWidth);
  // A theme may leave the container colour unset; the plain surface colour then stands in, as an
  // invalid colour has no usable name for the style sheet.
  const QColor panel = theme.surfaceContainerHighest.isValid() ? theme.surfaceContainerHighest : theme.surface;
  // The id selector keeps the background and the rounded corners on the bar itself; a bare rule
  // would also reach the child widgets.
  setStyleSheet(QStringLiteral("#editorToolbar { background: %1; border-radius: 14px; }").arg(panel.name(QColor::HexArgb)));
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(16);
  shadow->setOffset(0, 3);
  shadow->setColor(QColor(0, 0, 0, 89));
  setGraphicsEffect(shadow);

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  _scroll = new QScrollArea(this);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The strip fills the viewport when there is room and keeps its minimum width when there is not,
  // which is what makes it scroll. Fifteen buttons of 30 px, five dividers of 9 px and margins of
  // 12 px need 507 px, so a bar at its full 560 px shows the whole row.
  _scroll->setWidgetResizable(true);
  _scroll->setFocusPolicy(Qt::NoFocus);
  _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  // Wheel events over a button are ignored by it and travel up to the viewport, so one filter here
  // covers the whole strip.
  _scroll->viewport()->installEventFilter(this);
  auto* strip = new QWidget(_scroll);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(6, 0, 6, 0);
  row->setSpacing(0);
  for (const Item& item : items()) {
    if (item.label.isEmpty()) {
      addToolbarDivider(row, strip, 4, 11);
      continue;
    }
    auto* b = new QToolButton(strip);
    b->setText(item.glyph);
    b->setToolTip(item.label);
    b->setAccessibleName(item.label);
    b->setAutoRaise(true);
    b->setFixedSize(30, 34);
    b->setCursor(Qt::PointingHandCursor);
    // Reached by Tab, never taken by a click: a click leaves the keyboard in the note.
    b->setFocusPolicy(Qt::TabFocus);
    QFont f = b->font();
    // Size is counted in UTF-16 units: "B" is one and gets 18 px, "</>" is three and gets 14 px so
    // that it fits the 30 px button.
    f.setPixelSize(item.glyph.size() > 1 ? 14 : 18);
    f.setBold(item.label == QLatin1String("Bold"));
    f.setItalic(item.label == QLatin1String("Italic"));
    f.setStrikeOut(item.label == QLatin1String("Strikethrough"));
    b->setFont(f);
    // Table and Attach are told apart before the general case because their command is empty and
    // must not be sent.
    if (item.label == QLatin1String("Table")) {
      connect(b, &QToolButton::clicked, this, &EditorToolbar::_showTableMenu);
    } else if (item.label == QLatin1String("Attach")) {
      connect(b, &QToolButton::clicked, this, [this] {
        if (_attach) _attach();
      });
    } else {
      // The command name is copied into the handler, so the click does not depend on the loop's
      // item.
      connect(b, &QToolButton::clicked, this, [this, name = item.command] {
        if (_command) _command(name);
      });
    }
    row->addWidget(b);
    _buttons.append({b, item.activeKey});
  }
  // Takes the spare width when the strip is wider than its buttons, which keeps them together at
  // the left.
  row->addStretch(1);
  _scroll->setWidget(strip);
  outer->addWidget(_scroll, 1);

  auto* keyboardBox = new QWidget(this);
  auto* keyboardRow = new QHBoxLayout(keyboardBox);
  keyboardRow->setContentsMargins(0, 10, 4, 10);
  keyboardRow->setSpacing(4);
  _keyboardLine = toolbarDivider(keyboardBox);
  keyboardRow->addWidget(_keyboardLine);
  // The button is a child of the bar and not of the box with the line, so the two have to be shown
  // and hidden separately.
  _keyboard = new QToolButton(this);
  _keyboard->setText(QStringLiteral("⌨"));
  _keyboard->setAutoRaise(true);
  _keyboard->setFixedSize(34, 34);
  _keyboard->setCursor(Qt::PointingHandCursor);
  _keyboard->setFocusPolicy(Qt::NoFocus);
  // The handler reads the member at click time, so setKeyboardToggle can swap the function without
  // connecting again.
  connect(_keyboard, &QToolButton::clicked, this, [this] {
    if (_toggleKeyboard) _toggleKeyboard();
  });
  outer->addWidget(keyboardBox);
  outer->addWidget(_keyboard);
  // Both parts stay hidden until setKeyboardToggle brings a function. The line's parent is hidden
  // rather than the line, because the box's margins would still take up room.
  _keyboardLine->parentWidget()->hide();
  _keyboard->hide();
  // Gives the buttons their first colours; it must come after the loop that fills the button list.
  _paintButtons();
}

// An unchanged set returns early, since a repaint sets a new style sheet on every button and
// reports of the marks may repeat.
void EditorToolbar::setActiveMarks(const QSet<QString>& marks) {
  if (marks == _active) return;
  _active = marks;
  _paintButtons();
}

// Replaces the earlier toggle. An empty function hides the button and its line; the flag then
// changes just the text and tooltip of a hidden button. The bar does not track the keyboard
// itself, so the caller has to call again when its visibility changes.
void EditorToolbar::setKeyboardToggle(std::function<void()> toggle, bool keyboardVisible) {
  _toggleKeyboard = std::move(toggle);
  const bool shown = bool(_toggleKeyboard);
  _keyboardLine->parentWidget()->setVisible(shown);
  _keyboard->setVisible(shown);
  const QString tip = keyboardVisible ? QStringLiteral("Hide keyboard") : QStringLiteral("Show keyboard");
  _keyboard->setToolTip(tip);
  _keyboard->setAccessibleName(tip);
  _keyboard->setText(keyboardVisible ? QStringLiteral("⌨↓") : QStringLiteral("⌨"));
}

void EditorToolbar::_paintButtons() {
  const ThemeColors& theme = ThemeColors::current();
  for (const auto& [b, key] : std::as_const(_buttons)) {
    // The empty key is ruled out first, so a button without a mark stays dark whatever the set
    // holds. With the set {bold}, Bold takes the primary colour and the others the normal one.
    const bool lit = !key.isEmpty() && _active.contains(key);
    // Kept as a property so that isLit can read the result without comparing colours.
    b->setProperty("lit", lit);
    b->setStyleSheet(QStringLiteral("QToolButton { color: %1; }").arg((lit ? theme.primary : theme.onSurface).name(QColor::HexArgb)));
  }
}

// Searches by tooltip, which the constructor sets to the item's label. The keyboard button is not
// in the list and is not found here; an unknown label gives null.
QToolButton* EditorToolbar::button(const QString& label) const {
  for (const auto& [b, key] : _buttons)
    if (b->toolTip() == label) return b;
  return nullptr;
}

bool EditorToolbar::isLit(const QString& label) const {
  // An unknown label counts as not lit.
  const QToolButton* b = button(label);
  return b && b->property("lit").toBool();
}

bool EditorToolbar::eventFilter(QObject* watched, QEvent* event) {
  // The row has no scroll bar: the wheel moves it sideways.
  if (watched == _scroll->viewport() && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint delta = wheel->angleDelta();
    // A sideways movement wins when there is one; otherwise the vertical wheel is used.
    const int step = delta.x() ? delta.x() : delta.y();
    QScrollBar* bar = _scroll->horizontalScrollBar();
    // A usual wheel notch is 120, so turning it towards the user (-120) moves the row 60 px to the
    // right. The scroll bar clamps the value at both ends.
    bar->setValue(bar->value() - step / 2);
    // Consumed even at the end of the row, so the scroll area does not handle the same wheel turn
    // again.
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

namespace {

// Each table row's mark: a grid to insert, plus to add, minus to delete a row or column, a
// bin to delete the table. The header and alignment rows have no mark in the set yet.
std::optional<AppIcon> tableIcon(const QString& command) {
  // The whole name is compared here, since the other commands begin with the same word.
  // "table-row-above" then matches a prefix and gets the plus, while "table-del-row" does not and
  // falls to the minus.
  if (command == QLatin1String("table")) return AppIcon::mosaic;
  if (command.startsWith(QLatin1String("table-row-")) || command.startsWith(QLatin1String("table-col-")))
    return AppIcon::add;
  if (command == QLatin1String("table-del-row") || command == QLatin1String("table-del-col")) return AppIcon::remove;
  if (command == QLatin1String("table-delete")) return AppIcon::deleteOutlined;
  return std::nullopt;
}

}  // namespace

void EditorToolbar::_showTableMenu() {
  QList<PopupAction<QString>> actions;
  for (const auto& [value, label] : tableCommands()) {
    PopupAction<QString> row{value, label};
    row.icon = tableIcon(value);
    // Marks the removal of the whole table; deleting a row or a column is listed as an ordinary
    // action.
    row.destructive = value == QLatin1String("table-delete");
    actions.append(row);
  }
  PopupOptions options;
  options.title = QStringLiteral("Table");
  // The menu's answer may come after the bar is gone, so the callback holds a guarded pointer and
  // checks it before touching a member.
  QPointer<EditorToolbar> self(this);
  showActionsPopup<QString>(this, actions, options, [self](std::optional<QString> chosen) {
    if (!self) return;
    if (chosen && self->_command) self->_command(*chosen);
    // Closed without a choice: the document takes the keys again.
    else if (self->_dismissed) self->_dismissed();
  });
}
