/*
 * Draws a raised, clickable chip around a task status pill. setTask() updates the pill and resizes
 * the strip to its new hint. Painting, hit testing and the pill's placement share chipRect(), so
 * they stay aligned.
 */
#include "app/screens/editor/task_strip.h"

#include <QPainter>
#include <QPainterPath>

#include "app/util/time_utils.h"
#include "app/widgets/raised_surface.h"
#include "app/widgets/task_status_pill.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/widgets_layout.h"

namespace {
constexpr double kRadius = 9;
constexpr int kShadowMargin = WidgetsLayout::kTagPillShadowMargin;
constexpr int kPad = 4;
}  // namespace

TaskStrip::TaskStrip(QWidget* parent) : HoverButton(parent) {
  setObjectName(QStringLiteral("taskStrip"));
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  _pill = new TaskStatusPill(QStringLiteral("todo"), std::nullopt, this);
  // The chip takes the clicks; the pill only shows.
  _pill->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TaskStrip::setTask(const QString& status, const std::optional<QString>& dueIso) {
  const std::optional<QDateTime> due = parseInstant(dueIso);
  // The due date is converted to local time for display; without a parsed instant the pill gets no
  // date.
  _pill->setTask(status, due ? std::optional<QDateTime>(due->toLocalTime()) : std::nullopt);
  setAccessibleName(QStringLiteral("Task: ") + _pill->accessibleName());
  updateGeometry();
  adjustSize();
  update();
}

QRect TaskStrip::chipRect() const {
  // A pill hint of 60 by 20 gives a chip of 68 by 28, placed inside the shadow margin.
  return QRect(QPoint(kShadowMargin, kShadowMargin), _pill->sizeHint() + QSize(2 * kPad, 2 * kPad));
}

QSize TaskStrip::sizeHint() const { return chipRect().size() + QSize(2 * kShadowMargin, 2 * kShadowMargin); }

void TaskStrip::resizeEvent(QResizeEvent* event) {
  HoverButton::resizeEvent(event);
  _pill->setGeometry(chipRect().adjusted(kPad, kPad, -kPad, -kPad));
}

// Clicks on the shadow margin or outside the rounded corners do not count.
bool TaskStrip::hitButton(const QPoint& pos) const {
  QPainterPath shape;
  shape.addRoundedRect(QRectF(chipRect()), kRadius, kRadius);
  return shape.contains(QPointF(pos));
}

void TaskStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF chip(chipRect());
  // Elevation 2: a light, close shadow.
  const RaisedSurface look{0.18, 1, 1.5, 0.96};
  // Pressed goes before hovered, so a held chip keeps the stronger tint.
  look.paint(p, size(), chip, kRadius, isDown() ? 0.12 : (hovered() ? 0.08 : 0));
  if (hasFocus()) {
    QPainterPath shape;
    shape.addRoundedRect(chip, kRadius, kRadius);
    // Centred on the chip's edge, the line reaches 0.75 px into the margin.
    p.setPen(QPen(ThemeColors::current().primary, 1.5));
    p.drawPath(shape);
  }
}
