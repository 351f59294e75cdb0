#pragma once

#include <QPointer>
#include <QWidget>

class EdgeSwipeStrip;
class QPropertyAnimation;

// A drawer that slides in from the left over its parent, above a scrim that dims the
// rest and closes it on a click. While closed it is hidden; an edge strip along the
// parent's left edge (when enabled) drags it open, following the pointer.
class ShellDrawer : public QWidget {
  Q_OBJECT
  Q_PROPERTY(double position READ position WRITE setPosition)
 public:
  static constexpr double kFlingVelocity = 365;

  ShellDrawer(int panelWidth, QWidget* parent);

  // The drawer around `widget`, if it lies in one.
  static ShellDrawer* of(const QWidget* widget);

  void setContent(QWidget* content);
  QWidget* content() const { return _content; }
  QWidget* panel() const { return _panel; }
  int panelWidth() const { return _panelWidth; }

  bool isOpen() const { return _open; }
  void open();
  void close();
  // What a pane inside the drawer calls, by name, to close it.
  Q_INVOKABLE void closeDrawer() { close(); }
  // Closes at once, without the animation.
  void closeNow();

  // Whether a drag from the parent's left edge may open the drawer.
  void setEdgeDragEnabled(bool enabled);
  bool isEdgeDragEnabled() const { return _edgeEnabled; }
  EdgeSwipeStrip* edge() const { return _edge; }

  // 0 closed … 1 open.
  double position() const { return _position; }
  void setPosition(double position);
  QPropertyAnimation* animation() const { return _animation; }

 signals:
  void openChanged(bool open);
  // The drawer is about to become visible (opened or dragged from the edge).
  void aboutToShow();
  // The drawer has closed completely and is hidden again.
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void settle(double target);
  void place();
  void setOpenState(bool open);
  void reveal();
  void conceal();

  int _panelWidth;
  QWidget* _panel = nullptr;
  QPointer<QWidget> _content;
  EdgeSwipeStrip* _edge = nullptr;
  QPropertyAnimation* _animation = nullptr;
  double _position = 0;
  bool _open = false;
  bool _edgeEnabled = false;
  double _dragStart = 0;
};
