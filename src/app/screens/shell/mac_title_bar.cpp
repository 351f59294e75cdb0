/*
 * Paints the strip along the top of the window and turns mouse input on it into window commands.
 * State comes in through the setters, and clicks on the two toggles go out through callbacks, so
 * the bar doesn't know what the toggles control. The press, move, release and double-click
 * handlers share _pressed, _dragSent and _pressAt, which limit one press to a single "startDrag".
 * A change of text scale replaces the wordmark inside the running layout.
 */
#include "app/screens/shell/mac_title_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "app/screens/shell/shell_layout.h"
#include "app/util/shortcuts.h"
#include "app/widgets/corvel_wordmark.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/live_dot.h"
#include "app/widgets/theme_colors.h"

TitleBarButton::TitleBarButton(QWidget* parent) : HoverButton(parent) {
  setFixedSize(28, 28);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  // The title bar takes no keyboard focus: its commands have keys of their own.
  setFocusPolicy(Qt::NoFocus);
}

// The button has no text, so the tooltip also serves as its accessible name.
void TitleBarButton::setLook(AppIcon icon, bool active, const QString& tooltip) {
  _icon = icon;
  _active = active;
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  update();
}

void TitleBarButton::paintEvent(QPaintEvent*) {
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Pressed wins over hovered, and a tint of 0 skips the rounded background altogether.
  const double tint = isDown() ? 0.12 : (hovered() ? 0.08 : 0);
  if (tint > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(theme.onSurface, tint));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
  }
  // An 18-pixel icon at offset 5 is centred in the 28-pixel button: 5 + 18 + 5.
  paintIcon(p, QRectF(5, 5, 18, 18), _icon, _active ? theme.primary : theme.muted());
}

MacTitleBar::MacTitleBar(Messenger* messenger, QWidget* parent)
    : QWidget(parent), _window(messenger, QStringLiteral("corvel/window")) {
  setObjectName(QStringLiteral("titleBar"));
  _row = new QHBoxLayout(this);
  _row->setContentsMargins(ShellLayout::kTitleBarMargin, 0, ShellLayout::kTitleBarMargin, 1);
  _row->setSpacing(0);
  // Has to run before the stretch is added, because the first wordmark is appended to the row and
  // must end up at its left end.
  rebuildWordmark();
  _row->addStretch(1);
  _toggles = new QWidget(this);
  auto* toggles = new QHBoxLayout(_toggles);
  toggles->setContentsMargins(0, 0, 4, 0);
  toggles->setSpacing(0);
  _tags = new TitleBarButton(_toggles);
  _tags->setObjectName(QStringLiteral("tagToggle"));
  _notes = new TitleBarButton(_toggles);
  _notes->setObjectName(QStringLiteral("notesToggle"));
  toggles->addWidget(_tags);
  toggles->addWidget(_notes);
  _row->addWidget(_toggles);
  _dot = new LiveDot(this);
  _row->addWidget(_dot, 0, Qt::AlignVCenter);
  // The callbacks stay empty until setToggleActions(), and a click before that does nothing.
  connect(_tags, &QAbstractButton::clicked, this, [this] {
    if (_toggleTags) _toggleTags();
  });
  connect(_notes, &QAbstractButton::clicked, this, [this] {
    if (_toggleNotes) _toggleNotes();
  });
  _toggles->hide();
  // _scale already is 1.0, so this sets the height without building the wordmark again.
  setTextScale(1.0);
  refreshToggles();
}

void MacTitleBar::rebuildWordmark() {
  auto* fresh = new CorvelWordmark(18, 14 * _scale, this);
  if (_wordmark) {
    // The layout hands back the old widget's item: it is ours to delete.
    delete _row->replaceWidget(_wordmark, fresh);
    // replaceWidget() takes the old wordmark out of the layout but leaves it a child of the bar,
    // where it would still be painted.
    delete _wordmark;
  } else {
    _row->addWidget(fresh, 0, Qt::AlignVCenter);
  }
  _wordmark = fresh;
}

void MacTitleBar::setMultiColumn(bool multiColumn) { _toggles->setVisible(multiColumn); }

void MacTitleBar::setColumns(bool tagsVisible, bool notesVisible) {
  _tagsVisible = tagsVisible;
  _notesVisible = notesVisible;
  refreshToggles();
}

void MacTitleBar::setToggleActions(std::function<void()> toggleTags, std::function<void()> toggleNotes) {
  _toggleTags = std::move(toggleTags);
  _toggleNotes = std::move(toggleNotes);
}

// The comparison uses the clamped value, so going from 1.5 to 2.0 rebuilds nothing. At 1.5 the
// height is qRound(38 * 1.5) = 57.
void MacTitleBar::setTextScale(double scale) {
  const double clamped = qBound(1.0, scale, 1.5);
  const bool changed = clamped != _scale;
  _scale = clamped;
  setFixedHeight(qRound(ShellLayout::kTitleBarHeight * _scale));
  if (changed) rebuildWordmark();
}

void MacTitleBar::setLiveState(const LiveSyncState& state) { _dot->setState(state); }

void MacTitleBar::refreshToggles() {
  // Tooltips name the keys that the bindings of this platform really use.
  const QString tagKeys = desktopActivator(Qt::Key_T, {.alt = true}).text();
  const QString notesKeys = desktopActivator(Qt::Key_Backslash).text();
  if (_tagsVisible) _tags->setLook(AppIcon::sidebarOutlined, true, QStringLiteral("Hide tags (%1)").arg(tagKeys));
  else _tags->setLook(AppIcon::sidebarFilled, false, QStringLiteral("Show tags (%1)").arg(tagKeys));
  if (_notesVisible)
    _notes->setLook(AppIcon::splitViewOutlined, true, QStringLiteral("Hide notes list (%1)").arg(notesKeys));
  else _notes->setLook(AppIcon::splitViewFilled, false, QStringLiteral("Show notes list (%1)").arg(notesKeys));
}

void MacTitleBar::paintEvent(QPaintEvent*) {
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(this);
  p.fillRect(rect(), theme.surface);
  // The row's bottom margin of 1 keeps the child widgets off this line.
  p.fillRect(QRect(0, height() - 1, width(), 1), theme.outline);
}

void MacTitleBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  _pressed = true;
  _dragSent = false;
  _pressAt = event->position().toPoint();
}

void MacTitleBar::mouseMoveEvent(QMouseEvent* event) {
  // The button test covers a press whose release never arrived here: without it, _pressed alone
  // would let a plain move start a drag.
  if (!_pressed || _dragSent || !(event->buttons() & Qt::LeftButton)) return;
  // A pan starts once the pointer has moved past the drag threshold.
  if ((event->position().toPoint() - _pressAt).manhattanLength() < QApplication::startDragDistance()) return;
  _dragSent = true;
  _window.invokeMethod(QStringLiteral("startDrag"));
}

void MacTitleBar::mouseReleaseEvent(QMouseEvent* event) {
  _pressed = false;
  QWidget::mouseReleaseEvent(event);
}

void MacTitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  // The second press of a double-click comes here instead of mousePressEvent(), and with _pressed
  // cleared a move before the release doesn't start a drag.
  _pressed = false;
  _window.invokeMethod(QStringLiteral("zoom"));
}
