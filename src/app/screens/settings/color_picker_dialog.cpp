/*
 * Lets the user choose a colour with three sliders or a typed hex value, both feeding one current
 * colour that the swatch paints. A slider move goes through setComponent, which recomputes the
 * colour and updates the field; typing goes through readHex, which takes the colour and moves the
 * sliders. Each path blocks the signals of the controls it updates, so neither sets off the other.
 */
#include "app/screens/settings/color_picker_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "app/models/appearance_colors.h"
#include "app/util/hex_color_field.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {

// Sliders hold integers, so each component is spread over 1000 steps: 0.36 of a degree for hue,
// 0.001 for saturation and value.
constexpr int kSteps = 1000;
constexpr double kMax[3] = {360, 1, 1};

// Asks for the colour on each paint instead of storing one, so a change only needs a call to
// update().
class Swatch : public QWidget {
 public:
  Swatch(std::function<QColor()> color, QWidget* parent) : QWidget(parent), _color(std::move(color)) {
    setObjectName(QStringLiteral("pickerSwatch"));
    setFixedHeight(48);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ThemeColors& t = ThemeColors::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(t.outline.isValid() ? t.outline : t.onSurface, 1));
    p.setBrush(_color());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }

 private:
  std::function<QColor()> _color;
};

}  // namespace

ColorPickerDialog::ColorPickerDialog(const QString& title, const QColor& initial, QWidget* parent)
    : DialogCard(title, parent) {
  setObjectName(QStringLiteral("colorPicker"));
  const QColor start = initial.toHsv();
  // Qt reports a hue of -1 for greys, which have none; it becomes 0 here so the slider has a valid
  // place.
  _hue = std::max(0.0, double(start.hsvHueF())) * 360;
  _sat = start.hsvSaturationF();
  _val = start.valueF();
  _alpha = start.alphaF();
  _color = initial;

  auto* column = new QWidget(this);
  column->setFixedWidth(320);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _swatch = new Swatch([this] { return color(); }, column);
  layout->addWidget(_swatch);
  layout->addSpacing(12);
  const QString names[3] = {QStringLiteral("Hue"), QStringLiteral("Sat"), QStringLiteral("Value")};
  for (int i = 0; i < 3; ++i) {
    auto* row = new QHBoxLayout;
    auto* label = plainLabel(names[i], column);
    label->setFont(uiFont(12));
    label->setFixedWidth(44);
    row->addWidget(label);
    auto* slider = new QSlider(Qt::Horizontal, column);
    slider->setObjectName(QStringLiteral("pickerSlider") + names[i]);
    slider->setRange(0, kSteps);
    slider->setAccessibleName(names[i]);
    // The step is scaled to the component's own range: step 500 gives hue 180 but saturation 0.5.
    connect(slider, &QSlider::valueChanged, this,
            [this, i](int step) { setComponent(i, kMax[i] * step / kSteps); });
    _sliders[i] = slider;
    row->addWidget(slider, 1);
    layout->addLayout(row);
  }
  _hex = new QLineEdit(colorToHex(initial), column);
  _hex->setObjectName(QStringLiteral("pickerHex"));
  _hex->setPlaceholderText(QStringLiteral("Hex"));
  _hex->setAccessibleName(QStringLiteral("Hex"));
  _hex->setMaxLength(HexColorField::kMaxLength);
  _hex->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[#0-9a-fA-F]{0,7}")), _hex));
  auto* hexRow = new QHBoxLayout;
  auto* hexLabel = plainLabel(QStringLiteral("Hex"), column);
  hexLabel->setFont(uiFont(12));
  hexLabel->setFixedWidth(44);
  hexRow->addWidget(hexLabel);
  hexRow->addWidget(_hex, 1);
  layout->addSpacing(8);
  layout->addLayout(hexRow);
  // Connected after the initial text is in place, so building the dialog does not run readHex,
  // which would reset the opacity to 1.
  connect(_hex, &QLineEdit::textChanged, this, &ColorPickerDialog::readHex);
  content()->addWidget(column);
  showSliders();
}

QColor ColorPickerDialog::color() const { return _color; }

// Hue 360 is the same red as 0 and is mapped to it, which keeps the fraction passed to Qt below 1.
QColor ColorPickerDialog::fromComponents() const {
  const double hue = _hue >= 360 ? 0 : std::max(0.0, _hue);
  return QColor::fromHsvF(float(hue / 360.0), float(_sat), float(_val), float(_alpha)).toRgb();
}

// Signals are blocked because slider positions are rounded: hue 200 lands on step 556, which would
// come back through setComponent as 200.16 and replace the exact colour.
void ColorPickerDialog::showSliders() {
  const double values[3] = {_hue, _sat, _val};
  for (int i = 0; i < 3; ++i) {
    const QSignalBlocker block(_sliders[i]);
    _sliders[i]->setValue(int(std::lround(std::clamp(values[i], 0.0, kMax[i]) / kMax[i] * kSteps)));
  }
  _swatch->update();
}

// Only the moved component changes; the other two keep their unrounded values instead of being
// read back from their sliders.
void ColorPickerDialog::setComponent(int component, double value) {
  (component == 0 ? _hue : component == 1 ? _sat : _val) = value;
  _color = fromComponents();
  _swatch->update();
  if (const std::optional<QString> text = HexColorField::rewrite(_hex->text(), color())) {
    const QSignalBlocker block(_hex);
    _hex->setText(*text);
    _hex->setCursorPosition(int(text->size()));
  }
}

void ColorPickerDialog::readHex(const QString& text) {
  // Text that gives no colour leaves the current colour, the sliders and the swatch as they were.
  const std::optional<QColor> parsed = parseHexColor(text);
  if (!parsed) return;
  // The typed colour is taken exactly; the sliders only follow it.
  _color = *parsed;
  const QColor hsv = parsed->toHsv();
  _hue = std::max(0.0, double(hsv.hsvHueF())) * 360;
  _sat = hsv.hsvSaturationF();
  _val = hsv.valueF();
  // A typed colour is taken as opaque, and later slider moves keep it so.
  _alpha = 1;
  showSliders();
}

ModalLayer* ColorPickerDialog::open(QWidget* context, const QString& title, const QColor& initial,
                                    std::function<void(std::optional<QColor>)> done) {
  auto* card = new ColorPickerDialog(title, initial);
  QPushButton* cancel = card->addButton(QStringLiteral("Cancel"), false);
  cancel->setObjectName(QStringLiteral("pickerCancel"));
  QPushButton* use = card->addButton(QStringLiteral("Use"), true);
  use->setObjectName(QStringLiteral("pickerUse"));
  QPointer<ColorPickerDialog> picker(card);
  // Only a result of 1, with the card still alive, hands over the colour; 0 from "Cancel" or an
  // empty result reports none.
  ModalLayer* layer = DialogCard::open(context, card, [picker, done = std::move(done)](std::optional<int> result) {
    if (!done) return;
    if (result.value_or(0) == 1 && picker) done(picker->color());
    else done(std::nullopt);
  });
  connect(cancel, &QPushButton::clicked, layer, [layer] { layer->finish(0); });
  connect(use, &QPushButton::clicked, layer, [layer] { layer->finish(1); });
  return layer;
}
