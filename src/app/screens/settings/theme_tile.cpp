/*
 * Draws one appearance as a clickable card: its preview on top, its name below, and a border that
 * marks the current choice. The preview and the name's font come from the tile's appearance, while
 * the card, text and border colours come from the app's current theme. The single number _mark,
 * from 0 to 1, drives the name colour, border colour and border width together; setCurrent
 * animates it and paintEvent only reads it.
 */
#include "app/screens/settings/theme_tile.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "app/screens/settings/theme_preview.h"
#include "app/widgets/accessible_role.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {
constexpr double kRadius = 10;
constexpr double kNamePad = 8;

// Mixes each channel, alpha included, in a straight line: t = 0 gives a, 1 gives b, and 0.25 from
// red 0.2 to 0.6 gives 0.3.
QColor blend(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
}  // namespace

// _mark starts at its end value, so a tile created as current shows the mark without a fade. The
// body reads _appearance because the parameter has been moved from.
ThemeTile::ThemeTile(AppearanceSpec appearance, bool current, std::function<void()> action, QWidget* parent)
    : QWidget(parent), _appearance(std::move(appearance)), _current(current), _action(std::move(action)),
      _mark(current ? 1 : 0) {
  setObjectName(QStringLiteral("themeTile_") + _appearance.id());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  setAccessibleRole(this, QAccessible::Button);
  setAccessibleName(_appearance.name());
  _markAnimation = new QVariantAnimation(this);
  _markAnimation->setDuration(200);
  connect(_markAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _mark = v.toDouble();
    update();
  });
}

int ThemeTile::tileHeight() {
  return kPreviewHeight + int(kNamePad) * 2 + int(QFontMetricsF(uiFont(12.5, 700)).height() + 0.999);
}

void ThemeTile::setAppearance(const AppearanceSpec& appearance) {
  _appearance = appearance;
  setAccessibleName(_appearance.name());
  update();
}

void ThemeTile::setCurrent(bool current) {
  // The gallery calls this on every refresh, so an unchanged state must not restart the fade.
  if (current == _current) return;
  _current = current;
  _markAnimation->stop();
  // Starts from the value now on screen: a tile deselected when _mark is 0.4 fades from 0.4 to 0
  // without a jump.
  _markAnimation->setStartValue(_mark);
  _markAnimation->setEndValue(current ? 1.0 : 0.0);
  _markAnimation->start();
}

QFont ThemeTile::nameFont() const {
  // The name is set in the appearance's own interface font, so the tile shows its type too.
  QFont f = uiFont(12.5, 700);
  // Replaces only the family; size and weight stay, and an appearance without a family keeps the
  // app's font.
  if (const std::optional<QString> family = _appearance.chromeFamily()) f.setFamilies({*family});
  return f;
}

// Measures with the same font and width that paintEvent draws with; a tile 120 wide leaves 104 for
// the name.
QString ThemeTile::shownName() const {
  return QFontMetricsF(nameFont()).elidedText(_appearance.name(), Qt::ElideRight, width() - 2 * kNamePad);
}

void ThemeTile::paintEvent(QPaintEvent*) {
  const ThemeColors& t = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
  QPainterPath shape;
  shape.addRoundedRect(card, kRadius, kRadius);
  p.fillPath(shape, t.surface);
  p.save();
  // The clip holds the preview to the card's round corners. It is lifted before the name and
  // border are drawn, as the border reaches outside the card shape.
  p.setClipPath(shape);
  ThemePreview::paint(p, QRectF(card.left(), card.top(), card.width(), kPreviewHeight), _appearance);
  if (underMouse() || hasFocus()) p.fillPath(shape, withAlpha(t.onSurface, 0.06));
  p.restore();

  p.setFont(nameFont());
  p.setPen(blend(t.onSurface, t.primary, _mark));
  const QRectF nameBox(kNamePad, card.top() + kPreviewHeight + kNamePad, width() - 2 * kNamePad,
                       height() - kPreviewHeight - 2 * kNamePad);
  p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, shownName());

  const QColor outline = t.outline.isValid() ? t.outline : t.onSurface;
  // The border grows from 1 to 2 px. Insetting by half its width keeps the outer edge on the
  // widget's edge, so it thickens inwards and is not cut off.
  const double border = 1 + _mark;
  p.setPen(QPen(blend(outline, t.primary, _mark), border));
  p.setBrush(Qt::NoBrush);
  const double inset = border / 2;
  p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRadius, kRadius);
}

void ThemeTile::mouseReleaseEvent(QMouseEvent* e) {
  // An empty std::function throws when called, hence the test of _action.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _action) _action();
}

void ThemeTile::keyPressEvent(QKeyEvent* e) {
  // Without an action the key is passed on to the base class instead of being swallowed.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && _action) {
    _action();
    return;
  }
  QWidget::keyPressEvent(e);
}
