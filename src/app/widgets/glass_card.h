#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

// The frosted card of pop-up menus: what lies behind it blurred (sigma 22), under a
// translucent fill and a hairline border, corner radius 12. Behind a ModalLayer the
// blur uses the layer's window snapshot; elsewhere the fill stands alone. Its text is
// laid out at text scale 1.0 whatever the app's scale.
class GlassCard : public QWidget {
  Q_OBJECT
 public:
  explicit GlassCard(QWidget* parent = nullptr);

  // The ModalLayer style of a glass card: barrier, shadow and corner.
  static QColor fillColor(bool dark);
  static QColor borderColor(bool dark);
  static QColor dividerColor(bool dark);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage _blurred;
  QRect _blurredFor;
};

// Wraps `child` in a glass card (no width limit of its own; the caller constrains it).
GlassCard* glassPopupCard(QWidget* context, QWidget* child);

// The rectangle of `widget` in its window's coordinates, or none while it is hidden or
// has no size yet.
std::optional<QRect> anchorRectOf(const QWidget* widget);
