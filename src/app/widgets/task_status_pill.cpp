/*
 * Draws a task's status, and its due date if there is one, as a tinted pill of icon and text
 * pairs. The constructor and setTask store the values and then call refresh, which renews the
 * accessible name, the layout hint and the picture. Due text and lateness are not stored but
 * worked out from the clock on each call. sizeHint and paintEvent step through the same paddings,
 * icons and gaps, so a change to one needs the same change in the other.
 */
#include "app/widgets/task_status_pill.h"

#include <QFontMetrics>
#include <QPainter>

#include "app/util/task_display.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"
#include "app/widgets/widgets_layout.h"

namespace {
// One clock shared by the whole process, not one per pill; while it is empty, now() reads the
// system time.
std::function<QDateTime()>& pillClock() {
  static std::function<QDateTime()> c;
  return c;
}
QDateTime now() { return pillClock() ? pillClock()() : QDateTime::currentDateTime(); }

QFont statusFont() { return uiFont(11, 600); }
// The heavier weight can change the text's width, so measuring and painting must both pass the
// same overdue state.
QFont dueFont(bool overdue) { return uiFont(11, overdue ? 600 : 500); }
}  // namespace

TaskStatusPill::TaskStatusPill(const QString& status, const std::optional<QDateTime>& due, QWidget* parent)
    : QWidget(parent), _status(status), _due(due) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  refresh();
}

void TaskStatusPill::setTask(const QString& status, const std::optional<QDateTime>& due) {
  _status = status;
  _due = due;
  refresh();
}

void TaskStatusPill::setClock(std::function<QDateTime()> c) { pillClock() = std::move(c); }

std::optional<QString> TaskStatusPill::dueText() const { return dueLabel(_due, now(), taskStatusClosed(_status)); }
bool TaskStatusPill::overdue() const { return dueIsOverdue(_due, now(), taskStatusClosed(_status)); }

void TaskStatusPill::refresh() {
  // One element for assistive technology; the inner texts are not read separately.
  setAccessibleName(taskStatusPillSemantics(_status, dueText()));
  updateGeometry();
  update();
}

QSize TaskStatusPill::sizeHint() const {
  const QFontMetrics sfm(statusFont());
  // Two paddings, the icon and a gap come to 2 × 7 + 12 + 3 = 29 pixels before the label's width;
  // a due date adds 5 + 11 + 2 = 18 and its own text.
  int w = 2 * WidgetsLayout::kTaskPillPadH + WidgetsLayout::kTaskPillStatusIcon + 3 +
          sfm.horizontalAdvance(taskStatusLabel(_status));
  int h = qMax(WidgetsLayout::kTaskPillStatusIcon, sfm.height());
  if (const auto due = dueText()) {
    const QFontMetrics dfm(dueFont(overdue()));
    w += 5 + WidgetsLayout::kTaskPillDueIcon + 2 + dfm.horizontalAdvance(*due);
    h = qMax(h, dfm.height());
  }
  return QSize(w, h + 2 * WidgetsLayout::kTaskPillPadV);
}

void TaskStatusPill::paintEvent(QPaintEvent*) {
  const ThemeColors& theme = ThemeColors::current();
  const QColor color = taskStatusColor(_status);
  const auto due = dueText();
  const bool late = overdue();
  // The due text can change as time passes, without a setTask, so the name is renewed along with
  // what is painted.
  setAccessibleName(taskStatusPillSemantics(_status, due));

  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(color, 0.14));
  p.drawRoundedRect(QRectF(rect()), 6, 6);

  const int mid = height() / 2;
  int x = WidgetsLayout::kTaskPillPadH;
  paintIcon(p,
            QRectF(x, mid - WidgetsLayout::kTaskPillStatusIcon / 2.0, WidgetsLayout::kTaskPillStatusIcon,
                   WidgetsLayout::kTaskPillStatusIcon),
            taskStatusIcon(_status), color);
  x += WidgetsLayout::kTaskPillStatusIcon + 3;
  const QString label = taskStatusLabel(_status);
  p.setFont(statusFont());
  p.setPen(color);
  const int lw = QFontMetrics(statusFont()).horizontalAdvance(label);
  // The extra pixel is slack for the text's box only; x advances by the measured width, as in
  // sizeHint.
  p.drawText(QRect(x, 0, lw + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
  x += lw;
  if (!due) return;
  const QColor dueColor = late ? QColor::fromRgba(kOverdueColor) : theme.muted();
  x += 5;
  paintIcon(p,
            QRectF(x, mid - WidgetsLayout::kTaskPillDueIcon / 2.0, WidgetsLayout::kTaskPillDueIcon,
                   WidgetsLayout::kTaskPillDueIcon),
            AppIcon::calendar, dueColor);
  x += WidgetsLayout::kTaskPillDueIcon + 2;
  p.setFont(dueFont(late));
  p.setPen(dueColor);
  p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, *due);
}
