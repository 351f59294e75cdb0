#pragma once

#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

// A column whose width opens and closes with an animation: its content keeps its full
// width, anchored at the left, and whatever lies outside the column is clipped, so the
// content keeps its layout while the column moves. Painted as a divider and without
// content it is an animated divider line.
class AnimatedColumn : public QWidget {
  Q_OBJECT
  Q_PROPERTY(double extent READ extent WRITE setExtent)
 public:
  explicit AnimatedColumn(int fullWidth, QWidget* parent = nullptr);

  int fullWidth() const { return _fullWidth; }
  // Fills the column with the theme's outline colour.
  void setPaintsDivider(bool divider);

  // The column takes `content` as its child (none clears it).
  void setContent(QWidget* content);
  QWidget* content() const { return _content; }

  bool isOpen() const { return _open; }
  // Moves towards the full width (open) or 0; without `animate` it jumps there.
  void setOpen(bool open, bool animate);
  // The width the column has now, between 0 and the full width.
  double extent() const { return _extent; }
  void setExtent(double extent);
  int currentWidth() const { return qRound(_extent); }
  QPropertyAnimation* animation() const { return _animation; }

 signals:
  // The width changed: the parent places the column again.
  void extentChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void placeContent();

  int _fullWidth;
  double _extent;
  bool _open = true;
  bool _divider = false;
  QPointer<QWidget> _content;
  QPropertyAnimation* _animation = nullptr;
};
