#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

// The cover laid over the editor at each note switch: it fades from the surface colour
// to nothing in 220 ms (ease-out cubic) while sliding in from 12 px to the left. It takes
// no pointer input.
class SwitchVeil : public QWidget {
  Q_OBJECT
 public:
  explicit SwitchVeil(QWidget* parent = nullptr);
  // Starts the fade again; the key tells whether this is a new switch.
  void restart(const QString& key);
  qreal value() const { return _value; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVariantAnimation _animation;
  QString _key;
  qreal _value = 0;
};
