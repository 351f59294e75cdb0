/*
 * Shows a sync state as either a turning arc or a fixed icon. A new state goes through refresh(),
 * which updates the texts, the timer and the picture together; painting derives the status again
 * from the stored state.
 */
#include "app/widgets/live_dot.h"

#include <QPainter>
#include <QTimer>

#include "app/widgets/icon_painter.h"
#include "app/widgets/theme_colors.h"

LiveDot::LiveDot(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("liveDot"));
  setFixedSize(16, 16);
  _spin = new QTimer(this);
  _spin->setInterval(16);
  connect(_spin, &QTimer::timeout, this, [this] {
    // 8 degrees every 16 ms makes a full turn in 45 ticks, about 0.72 s.
    _angle = (_angle + 8) % 360;
    update();
  });
  refresh();
}

void LiveDot::setState(const LiveSyncState& state) {
  if (state == _state) return;
  _state = state;
  refresh();
}

void LiveDot::refresh() {
  const LiveStatus s = status();
  setAccessibleName(liveStatusLabel(s));
  QString tip = liveStatusLabel(s);
  if (s == LiveStatus::failed && !_state.lastError.isEmpty()) tip += QStringLiteral(": ") + _state.lastError;
  setToolTip(tip);
  // The spinner runs only while it can be seen.
  if (s == LiveStatus::syncing && isVisible()) _spin->start();
  else _spin->stop();
  update();
}

// A state set while hidden leaves the timer stopped, so showing must evaluate it again.
void LiveDot::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refresh();
}

void LiveDot::hideEvent(QHideEvent* event) {
  _spin->stop();
  QWidget::hideEvent(event);
}

void LiveDot::paintEvent(QPaintEvent*) {
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const LiveStatus s = status();
  if (s == LiveStatus::syncing) {
    p.setPen(QPen(theme.primary, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise; the minus sign makes the
    // 270-degree arc turn clockwise.
    p.drawArc(QRectF(1, 1, 14, 14), -_angle * 16, 270 * 16);
    return;
  }
  QColor color = theme.muted();
  if (s == LiveStatus::notSignedIn || s == LiveStatus::failed) color = theme.error;
  else color = withAlpha(color, 0.6);
  paintIcon(p, QRectF(0, 0, 16, 16), liveStatusIcon(s), color);
}
