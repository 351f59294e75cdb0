#pragma once

#include <QAbstractButton>

// A button that repaints when the pointer enters or leaves it, for a hover tint.
class HoverButton : public QAbstractButton {
  Q_OBJECT
 public:
  using QAbstractButton::QAbstractButton;

  bool hovered() const { return _hovered; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool _hovered = false;
};
