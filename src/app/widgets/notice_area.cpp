/*
 * Shows one notice at a time on a card that is a direct child of its window. showNotice fills the
 * labels, restarts the timer and places the card; the timer, the close button and the action
 * button all end in hideCurrent, which empties _notice. An event filter on the window keeps the
 * card in place and on top while it is visible.
 */
#include "app/widgets/notice_area.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "app/util/shown_text.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"
#include "app/widgets/widgets_layout.h"

namespace {
constexpr auto kObjectName = "noticeArea";
}  // namespace

// Looks the area up by object name among the window's direct children, so the window itself holds
// the single instance and deletes it with its other children. A null context gives null.
NoticeArea* NoticeArea::of(QWidget* context) {
  if (!context) return nullptr;
  QWidget* window = context->window();
  if (auto* existing = window->findChild<NoticeArea*>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly))
    return existing;
  return new NoticeArea(window);
}

NoticeSink NoticeArea::sinkFor(QWidget* context) {
  // A guarded pointer: once the window has deleted its area, later notices are dropped.
  QPointer<NoticeArea> area(of(context));
  return [area](const Notice& notice) {
    if (area) area->showNotice(notice);
  };
}

NoticeArea::NoticeArea(QWidget* window) : QWidget(window) {
  setObjectName(QLatin1String(kObjectName));
  setAccessibleName(QStringLiteral("Notice"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 8, 8, 8);
  row->setSpacing(8);
  _text = plainLabel(this);
  _text->setObjectName(QStringLiteral("noticeText"));
  _text->setFont(uiFont(13.5));
  _text->setWordWrap(true);
  row->addWidget(_text, 1);
  _action = new QPushButton(this);
  _action->setObjectName(QStringLiteral("noticeAction"));
  _action->setFont(uiFont(13.5, 700));
  _action->setCursor(Qt::PointingHandCursor);
  row->addWidget(_action);
  _close = new QPushButton(this);
  _close->setObjectName(QStringLiteral("noticeClose"));
  _close->setAccessibleName(QStringLiteral("Dismiss"));
  _close->setFixedSize(28, 28);
  _close->setFlat(true);
  _close->setCursor(Qt::PointingHandCursor);
  row->addWidget(_close);
  connect(_action, &QPushButton::clicked, this, &NoticeArea::runAction);
  connect(_close, &QPushButton::clicked, this, &NoticeArea::hideCurrent);
  _timer.setSingleShot(true);
  connect(&_timer, &QTimer::timeout, this, &NoticeArea::hideCurrent);
  window->installEventFilter(this);
  hide();
}

void NoticeArea::showNotice(const Notice& notice) {
  _notice = notice;
  const ThemeColors& theme = ThemeColors::current();
  // An inverse card, as such notices usually are: it stands out from either theme.
  const QColor fg = theme.dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xF2, 0xF2, 0xF2);
  _text->setText(withoutBidiControls(notice.text));  // notices name notes and tags
  _text->setStyleSheet(QStringLiteral("color: %1;").arg(fg.name()));
  _action->setText(notice.actionLabel);
  _action->setVisible(!notice.actionLabel.isEmpty());
  _action->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                                        " padding: 4px 10px; } QPushButton:hover { text-decoration: underline; }")
                             .arg(theme.primary.name()));
  // A notice that does not go by itself can be dismissed.
  _close->setVisible(notice.durationMs <= 0);
  _close->setIcon(makeIcon(AppIcon::close, fg, 16));
  _close->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
  // Stopped even when the new notice has no duration: a timer left running by the one before would
  // hide it early.
  _timer.stop();
  if (notice.durationMs > 0) _timer.start(notice.durationMs);
  setAccessibleDescription(notice.text);
  place();
  show();
  raise();
}

void NoticeArea::hideCurrent() {
  _timer.stop();
  _notice = Notice();
  hide();
}

void NoticeArea::runAction() {
  // Copied first, since hideCurrent empties _notice. Hiding before the call lets the action show a
  // notice of its own that stays up.
  const auto action = _notice.action;
  hideCurrent();
  if (action) action();
}

void NoticeArea::place() {
  QWidget* window = parentWidget();
  if (!window) return;
  // Keeps at least 16 pixels free on each side: a window 300 wide leaves the card at most 268.
  const int width = qMin(WidgetsLayout::kNoticeMaxWidth, window->width() - 32);
  // The text wraps, so the height depends on the width; the size hint serves when the layout gives
  // no height for it.
  const int height = layout()->heightForWidth(width) > 0 ? layout()->heightForWidth(width) : sizeHint().height();
  setGeometry((window->width() - width) / 2, window->height() - height - WidgetsLayout::kNoticeBottomMargin,
              width, height);
}

bool NoticeArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
  // A new child is stacked above its siblings and would cover the card.
  if (watched == parentWidget() && event->type() == QEvent::ChildAdded && isVisible()) raise();
  return QWidget::eventFilter(watched, event);
}

void NoticeArea::paintEvent(QPaintEvent*) {
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Pairs with the text colour chosen in showNotice; change the two together.
  p.setBrush(theme.dark ? QColor(0xEC, 0xEC, 0xEC) : QColor(0x2A, 0x2A, 0x2A));
  p.drawRoundedRect(QRectF(rect()), 10, 10);
}
