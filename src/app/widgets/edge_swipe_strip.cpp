/*
 * Turns left-button mouse events into a drag with a start, moves and a final speed. A press
 * records the first sample; once the pointer has gone the platform's drag distance, each move
 * reports its offset from the press. A release reports the velocity if a drag had begun, and emits
 * nothing otherwise.
 */
#include "app/widgets/edge_swipe_strip.h"

#include <QApplication>
#include <QMouseEvent>

EdgeSwipeStrip::EdgeSwipeStrip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("edgeSwipeStrip"));
  // It catches drags even where nothing is painted.
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(false);
}

void EdgeSwipeStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  _pressed = true;
  _dragging = false;
  _pressX = event->globalPosition().x();
  _samples.clear();
  addSample(event->timestamp(), _pressX);
  event->accept();
}

void EdgeSwipeStrip::mouseMoveEvent(QMouseEvent* event) {
  if (!_pressed) return;
  const double x = event->globalPosition().x();
  addSample(event->timestamp(), x);
  if (!_dragging && qAbs(x - _pressX) >= QApplication::startDragDistance()) {
    _dragging = true;
    emit dragStarted();
  }
  if (_dragging) emit dragMoved(x - _pressX);
  event->accept();
}

void EdgeSwipeStrip::mouseReleaseEvent(QMouseEvent* event) {
  if (!_pressed || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  _pressed = false;
  addSample(event->timestamp(), event->globalPosition().x());
  const bool wasDragging = _dragging;
  _dragging = false;
  if (wasDragging) emit dragEnded(velocity());
  event->accept();
}

void EdgeSwipeStrip::addSample(quint64 at, double x) {
  _samples.append({at, x});
  // Two samples always stay, so a pause before the release lowers the speed: with samples at 0, 50
  // and 300 ms the first one goes and the span is 250 ms.
  while (_samples.size() > 2 && _samples.last().at - _samples.first().at > quint64(kSampleWindowMs))
    _samples.removeFirst();
}

double EdgeSwipeStrip::velocity() const {
  if (_samples.size() < 2) return 0;
  const Sample& first = _samples.first();
  const Sample& last = _samples.last();
  // Equal times would divide by zero, and unsigned times running backwards would wrap.
  if (last.at <= first.at) return 0;
  return (last.x - first.x) * 1000.0 / double(last.at - first.at);
}
