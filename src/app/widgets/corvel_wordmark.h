#pragma once

#include <QWidget>

// The product mark and name on one row, with the version after it when there is one.
class CorvelWordmark : public QWidget {
  Q_OBJECT
 public:
  CorvelWordmark(double imageHeight, double fontSize, QWidget* parent = nullptr);

  // The three spans' text as drawn ("Corvel", ".", "  v1.2.0" or empty).
  QString versionSpan() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _imageHeight;
  double _fontSize;
  QPixmap _mark;
};
