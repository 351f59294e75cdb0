#pragma once

#include <QWidget>
#include <functional>

// A painted tile that acts like a button: a click, Enter or Space runs its action. The
// settings' rows and tiles draw themselves and share this behaviour.
class PressableTile : public QWidget {
  Q_OBJECT
 public:
  // `queued`: the action runs after the event that pressed the tile has returned, for
  // actions that delete the tile (a rebuild of the list it stands in).
  PressableTile(const QString& accessibleName, std::function<void()> action, bool queued, QWidget* parent);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void press();

  std::function<void()> _action;
  bool _queued;
};
