#pragma once

#include <QList>
#include <QPointF>
#include <QWidget>

// A transparent strip that catches horizontal drags and measures how fast they move.
// The velocity of a drag is taken over its last 100 ms, from the events' own times.
class EdgeSwipeStrip : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSampleWindowMs = 100;

  explicit EdgeSwipeStrip(QWidget* parent = nullptr);

 signals:
  void dragStarted();
  // How far the pointer has moved to the right since the press (negative: left).
  void dragMoved(double dx);
  // Horizontal velocity at release, in logical pixels per second (positive: right).
  void dragEnded(double velocity);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct Sample {
    quint64 at;
    double x;
  };
  void addSample(quint64 at, double x);
  double velocity() const;

  bool _pressed = false;
  bool _dragging = false;
  double _pressX = 0;
  QList<Sample> _samples;
};
