#pragma once

#include <QColor>
#include <QPointer>
#include <functional>
#include <optional>

#include "app/widgets/dialog_card.h"

class QLineEdit;
class QSlider;
class ModalLayer;

// A small colour picker: a swatch, hue, saturation and value sliders and a "Hex" field,
// with "Cancel" and "Use". The field keeps what was typed while it names the colour.
class ColorPickerDialog : public DialogCard {
  Q_OBJECT
 public:
  ColorPickerDialog(const QString& title, const QColor& initial, QWidget* parent = nullptr);

  QColor color() const;
  QLineEdit* hexField() const { return _hex; }
  QSlider* slider(int component) const { return _sliders[component]; }  // 0 hue, 1 sat, 2 value

  // Opens over the window of `context`; `done` gets the colour on "Use", none otherwise.
  static ModalLayer* open(QWidget* context, const QString& title, const QColor& initial,
                          std::function<void(std::optional<QColor>)> done);

 private:
  void setComponent(int component, double value);
  void readHex(const QString& text);
  void showSliders();
  QColor fromComponents() const;

  // Hue 0..360, saturation and value 0..1, opacity.
  double _hue = 0, _sat = 0, _val = 0, _alpha = 1;
  QColor _color;
  QWidget* _swatch = nullptr;
  QSlider* _sliders[3] = {};
  QLineEdit* _hex = nullptr;
};
