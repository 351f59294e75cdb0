#pragma once

#include <QWidget>

class QVariantAnimation;

// The live level of a dictation: a pale circle that grows with the level (in 120 ms steps)
// behind the primary disc with the microphone.
class DictationLevelRing : public QWidget {
  Q_OBJECT
 public:
  explicit DictationLevelRing(QWidget* parent = nullptr);

  // The level, 0..1, that the circle moves to.
  void setLevel(double level);
  double level() const { return _target; }
  QSize sizeHint() const override { return QSize(96, 96); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _shown = 0;
  double _target = 0;
  QVariantAnimation* _animation;
};
