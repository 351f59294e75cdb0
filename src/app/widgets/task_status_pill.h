#pragma once

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>

// A task's status and due date as one small pill; it has no action of its own.
// `due` is local time. The day it compares with is read when it paints.
class TaskStatusPill : public QWidget {
  Q_OBJECT
 public:
  TaskStatusPill(const QString& status, const std::optional<QDateTime>& due, QWidget* parent = nullptr);

  const QString& status() const { return _status; }
  const std::optional<QDateTime>& due() const { return _due; }
  void setTask(const QString& status, const std::optional<QDateTime>& due);

  // Tests fix "now"; the default is the current local time.
  static void setClock(std::function<QDateTime()> clock);

  std::optional<QString> dueText() const;
  bool overdue() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  QString _status;
  std::optional<QDateTime> _due;
};
