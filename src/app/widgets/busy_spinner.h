#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A small circular spinner: an arc that turns while the widget is shown.
class BusySpinner : public QWidget {
  Q_OBJECT
 public:
  BusySpinner(int side, qreal stroke, QWidget* parent = nullptr);
  void setColor(const QColor& color);
  QSize sizeHint() const override { return QSize(_side, _side); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int _side;
  qreal _stroke;
  int _angle = 0;
  QColor _color;
  QTimer _timer;
};
