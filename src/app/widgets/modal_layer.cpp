#include "app/widgets/modal_layer.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "app/util/image_blur.h"
#include "app/widgets/key_bindings.h"
#include "app/widgets/reading_order.h"

ModalLayer* ModalLayer::open(QWidget* context, QWidget* content, const Style& style, Placement placement,
                             Closed closed) {
  Q_ASSERT(context && content);
  return new ModalLayer(context->window(), content, style, std::move(placement), std::move(closed));
}

ModalLayer::ModalLayer(QWidget* window, QWidget* content, const Style& style, Placement placement, Closed closed)
    : QWidget(window), _content(content), _style(style), _placement(std::move(placement)), _closed(std::move(closed)) {
  setObjectName(QStringLiteral("modalLayer"));
  setAccessibleName(style.label);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_NoSystemBackground);
  _previousFocus = QApplication::focusWidget();
  // The snapshot is taken before the layer shows, so it holds only what lies behind.
  if (style.keepBackdrop && window->isVisible()) _backdrop = window->grab().toImage();
  content->setParent(this);
  setGeometry(window->rect());
  window->installEventFilter(this);
  relayout();
  _fade = new QGraphicsOpacityEffect(content);
  content->setGraphicsEffect(_fade);
  content->show();
  show();
  raise();
  setFocus(Qt::PopupFocusReason);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { holdFocus(now); });
  // Escape is the layer's own binding, so it wins over every binding of the window.
  auto* keys = new KeyBindings(this);
  keys->add(plainActivator(Qt::Key_Escape), [this] { finish(std::nullopt); });
  keys->add(desktopActivator(Qt::Key_Tab), [this] { ReadingOrder::step(this, true); });
  keys->add(desktopActivator(Qt::Key_Backtab, {.shift = true}), [this] { ReadingOrder::step(this, false); });
  keys->add(desktopActivator(Qt::Key_Tab, {.shift = true}), [this] { ReadingOrder::step(this, false); });

  _animation = new QVariantAnimation(this);
  _animation->setDuration(style.animationMs);
  _animation->setEasingCurve(style.easing);
  connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { applyProgress(v.toDouble()); });
  connect(_animation, &QVariantAnimation::finished, this, [this] {
    if (_closing) {
      deleteLater();
      return;
    }
    // At rest the content paints directly: an effect would cost every repaint.
    _content->setGraphicsEffect(nullptr);
    _fade = nullptr;
    _settled = true;
    applyProgress(1);
  });
  _animation->setStartValue(0.0);
  _animation->setEndValue(1.0);
  applyProgress(0);
  _animation->start();
}

bool ModalLayer::isContentOpen(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (auto* layer = qobject_cast<const ModalLayer*>(w)) return !layer->isClosing();
  return widget != nullptr;
}

ModalLayer* ModalLayer::topmost(QWidget* window) {
  if (!window) return nullptr;
  ModalLayer* top = nullptr;
  for (QObject* child : window->children()) {
    auto* layer = qobject_cast<ModalLayer*>(child);
    if (layer && !layer->isClosing()) top = layer;
  }
  return top;
}

void ModalLayer::holdFocus(QWidget* now) {
  if (!now || _closing) return;
  if (now == this || isAncestorOf(now)) {
    _focusInside = now;
    return;
  }
  // Something under the layer took the keyboard (a late answer of the web page, a
  // timer): it goes back to where it was inside the layer. A layer above this one, or
  // another window, is no concern of this one.
  QWidget* win = parentWidget();
  if (!win || now->window() != win->window() || topmost(win) != this) return;
  QWidget* back = _focusInside && _focusInside->isVisible() ? _focusInside.data() : this;
  back->setFocus(Qt::PopupFocusReason);
}

void ModalLayer::shake() {
  ++_refusedClicks;
  QApplication::beep();
  if (!_settled || _shake) return;
  auto* animation = new QVariantAnimation(this);
  _shake = animation;
  animation->setDuration(WidgetsLayout::kModalAnimationMs * 3);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // Three damped swings, 6 px to each side.
    const double t = v.toDouble();
    const int dx = qRound(6 * (1 - t) * std::sin(t * 6 * M_PI));
    _content->setGeometry(_rest.translated(dx, 0));
  });
  connect(animation, &QObject::destroyed, this, [this] {
    _shake = nullptr;
    if (!_closing) applyProgress(_t);
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ModalLayer::relayout() {
  if (!_content) return;
  // Wrapped text needs the height of its lines at the width it gets, which a size hint underestimates.
  QSize hint = _content->sizeHint();
  if (_content->hasHeightForWidth()) hint.setHeight(std::max(hint.height(), _content->heightForWidth(hint.width())));
  _rest = _placement(size(), hint);
  if (_content->hasHeightForWidth() && _rest.width() != hint.width()) {
    hint.setHeight(std::max(hint.height(), _content->heightForWidth(_rest.width())));
    _rest = _placement(size(), hint);
  }
  applyProgress(_t);
}

void ModalLayer::applyProgress(double t) {
  _t = t;
  if (_fade) _fade->setOpacity(t);
  const double scale = _style.startScale + (1.0 - _style.startScale) * t;
  const QSizeF sized = QSizeF(_rest.size()) * scale;
  const QRectF rest(_rest);
  QPointF origin = rest.topLeft();
  if (_style.scaleCorner) {
    switch (*_style.scaleCorner) {
      case Qt::TopLeftCorner: break;
      case Qt::TopRightCorner: origin = QPointF(rest.right() - sized.width(), rest.top()); break;
      case Qt::BottomLeftCorner: origin = QPointF(rest.left(), rest.bottom() - sized.height()); break;
      case Qt::BottomRightCorner: origin = rest.bottomRight() - QPointF(sized.width(), sized.height()); break;
    }
  } else if (!_style.scaleFromTopLeft) {
    origin = rest.center() - QPointF(sized.width() / 2, sized.height() / 2);
  }
  _content->setGeometry(QRectF(origin, sized).toRect());
  update();
}

void ModalLayer::finish(std::optional<int> result) {
  if (_closing) return;
  _closing = true;
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (parentWidget()) parentWidget()->removeEventFilter(this);
  if (_previousFocus) _previousFocus->setFocus(Qt::PopupFocusReason);
  if (!_fade) {
    _fade = new QGraphicsOpacityEffect(_content);
    _content->setGraphicsEffect(_fade);
  }
  _animation->stop();
  _animation->setStartValue(_t);
  _animation->setEndValue(0.0);
  _animation->start();
  // Taken out first: the callback may open another layer or close the window.
  Closed closed = std::move(_closed);
  _closed = nullptr;
  if (closed) closed(result);
}

void ModalLayer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QColor barrier = _style.barrier;
  barrier.setAlphaF(barrier.alphaF() * float(_t));
  p.fillRect(rect(), barrier);
  if (_style.shadow.alpha() == 0 || !_content) return;
  const QRect card = _content->geometry();
  const int pad = int(std::ceil(_style.shadowBlurRadius * 1.5)) + 2;
  if (_shadowFor != card.size()) {
    _shadowFor = card.size();
    _shadow = QImage(card.size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    _shadow.fill(Qt::transparent);
    QPainter sp(&_shadow);
    sp.setRenderHint(QPainter::Antialiasing);
    sp.setPen(Qt::NoPen);
    sp.setBrush(Qt::black);
    sp.drawRoundedRect(QRectF(pad, pad, card.width(), card.height()), _style.cornerRadius, _style.cornerRadius);
    sp.end();
    gaussianBlur(_shadow, blurRadiusToSigma(_style.shadowBlurRadius));
  }
  p.setOpacity(_style.shadow.alphaF() * _t);
  p.drawImage(card.topLeft() + QPoint(-pad, -pad + int(_style.shadowOffsetY)), _shadow);
}

bool ModalLayer::event(QEvent* event) {
  // A key that nothing inside the layer took stops here: the window's shortcuts (its
  // menu's, the editor's) belong to what lies below.
  if (event->type() == QEvent::ShortcutOverride && !_closing) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void ModalLayer::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (_content->geometry().contains(event->position().toPoint())) return;
  if (_style.dismissible) finish(std::nullopt);
  else shake();
}

void ModalLayer::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    finish(std::nullopt);
    return;
  }
  // A key that reaches the layer itself (nothing inside had it, or it was sent to the
  // layer) still meets the layer's bindings, Enter's included.
  if (KeyBindings::dispatch(this, *event)) {
    event->accept();
    return;
  }
  // Keys go no further than the layer: the window below is modal-blocked.
  event->accept();
}

bool ModalLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    relayout();
  }
  return QWidget::eventFilter(watched, event);
}

bool ModalLayer::focusNextPrevChild(bool next) {
  // Keyboard traversal stays inside the layer.
  ReadingOrder::step(this, next);
  return true;
}
