#pragma once

#include <QCheckBox>

// A check box, or a switch, that draws its own indicator so that on and off read at a
// glance in every appearance: a check box gets a tick on the primary fill, a switch a
// knob that sits left when off and right, larger, on the primary track when on.
class ToggleBox : public QCheckBox {
  Q_OBJECT
 public:
  enum class Kind { checkBox, toggleSwitch };
  explicit ToggleBox(Kind kind, const QString& text = QString(), QWidget* parent = nullptr);

  // Where the indicator is drawn, in the widget's coordinates.
  QRect indicatorRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Kind _kind;
};
