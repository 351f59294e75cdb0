#pragma once

#include <QEasingCurve>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/widgets/widgets_layout.h"

class QVariantAnimation;
class QGraphicsOpacityEffect;

// A modal pop-up inside the window: a dimming barrier over the whole window with one
// content widget on it. A click on the barrier (when dismissible) or Escape closes it
// with no value; the content closes it with a value through finish(). The result is
// delivered once, when the layer starts to close, and the layer deletes itself after
// its closing animation. No event loop is nested: callers continue in the callback.
// While open, the window below is blocked as a desktop dialog blocks its parent: no
// key reaches it (the window's shortcuts included), the keyboard focus cannot be moved
// under the layer, and a click on a barrier that does not close gives the card a shake.
class ModalLayer : public QWidget {
  Q_OBJECT
 public:
  struct Style {
    QColor barrier = QColor(0, 0, 0, 20);
    // A click on the barrier closes the layer (with no value); otherwise it shakes the card.
    bool dismissible = true;
    QString label = QStringLiteral("Menu");  // the barrier's accessibility name
    // The content's drop shadow, painted on the barrier around the content's rectangle.
    QColor shadow = Qt::transparent;
    double shadowOffsetY = 0;
    double shadowBlurRadius = 0;
    double cornerRadius = 0;
    // Scale-in origin: the content's top-left corner, else its centre; a corner given
    // here wins.
    bool scaleFromTopLeft = false;
    std::optional<Qt::Corner> scaleCorner;
    double startScale = 0.98;
    int animationMs = WidgetsLayout::kModalAnimationMs;
    QEasingCurve::Type easing = QEasingCurve::OutCubic;
    // Keep a snapshot of the window for frosted content.
    bool keepBackdrop = false;
  };
  // Where the content stands for the layer's (the window's) size and its own size hint.
  using Placement = std::function<QRect(const QSize& window, const QSize& content)>;
  using Closed = std::function<void(std::optional<int> result)>;

  // Opens on the window of `context`; the layer takes ownership of `content`.
  static ModalLayer* open(QWidget* context, QWidget* content, const Style& style, Placement placement,
                          Closed closed);

  QWidget* content() const { return _content; }
  // The content's resting rectangle in window coordinates.
  QRect contentRect() const { return _rest; }
  const QImage& backdrop() const { return _backdrop; }
  const Style& style() const { return _style; }
  bool isClosing() const { return _closing; }
  // The opening animation has finished and the layer is not closing.
  bool isSettled() const { return _settled && !_closing; }

  // Closes the layer with `result` (none: dismissed). Later calls do nothing.
  void finish(std::optional<int> result);
  // Places the content again (after its size hint changed).
  void relayout();

  // The widget is alive and, when it lies on a layer, that layer is not closing.
  static bool isContentOpen(const QWidget* widget);

  // The topmost open layer of a window, if any.
  static ModalLayer* topmost(QWidget* window);
  // How many times a click on the barrier was refused (the card shook).
  int refusedClicks() const { return _refusedClicks; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  ModalLayer(QWidget* window, QWidget* content, const Style& style, Placement placement, Closed closed);
  void applyProgress(double t);
  void holdFocus(QWidget* now);
  void shake();

  QWidget* _content = nullptr;
  Style _style;
  Placement _placement;
  Closed _closed;
  QRect _rest;
  QImage _backdrop;
  QImage _shadow;
  QSize _shadowFor;
  double _t = 0;
  bool _closing = false;
  bool _settled = false;
  QVariantAnimation* _animation = nullptr;
  QGraphicsOpacityEffect* _fade = nullptr;
  QPointer<QWidget> _previousFocus;
  QPointer<QWidget> _focusInside;
  QVariantAnimation* _shake = nullptr;
  int _refusedClicks = 0;
};
