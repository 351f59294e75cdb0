#pragma once

#include <QString>
#include <optional>

#include "app/widgets/hover_button.h"

class TaskStatusPill;

// The open task's status and due date on a small raised chip at the editor's corner; a
// click opens the task menu. The widget keeps a transparent margin around the chip for
// its shadow.
class TaskStrip : public HoverButton {
  Q_OBJECT
 public:
  explicit TaskStrip(QWidget* parent = nullptr);

  // The stored due time; one that cannot be read shows no date.
  void setTask(const QString& status, const std::optional<QString>& dueIso);
  TaskStatusPill* pill() const { return _pill; }
  QRect chipRect() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  TaskStatusPill* _pill = nullptr;
};
