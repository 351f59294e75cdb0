/*
 * Slides a panel over the parent, driven by one number: _position places the panel and sets the
 * darkness of the scrim. The settle animation and the edge drag both write it through
 * setPosition(). _open holds the state aimed at and changes as soon as open() or close() is
 * called, while the widget itself stays visible until conceal() hides it at position 0. A drag
 * therefore shows the drawer before it counts as open.
 */
#include "app/screens/shell/shell_drawer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include "app/screens/shell/shell_layout.h"
#include "app/widgets/edge_swipe_strip.h"
#include "app/widgets/key_bindings.h"
#include "app/widgets/theme_colors.h"

namespace {
// The panel paints the surface colour under its content.
class DrawerPanel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), ThemeColors::current().surface); }
};
}  // namespace

ShellDrawer::ShellDrawer(int panelWidth, QWidget* parent) : QWidget(parent), _panelWidth(panelWidth) {
  setObjectName(QStringLiteral("shellDrawer"));
  _panel = new DrawerPanel(this);
  _panel->setObjectName(QStringLiteral("drawerPanel"));
  auto* layout = new QVBoxLayout(_panel);
  layout->setContentsMargins(0, 0, 0, 0);
  _animation = new QPropertyAnimation(this, "position", this);
  _animation->setDuration(ShellLayout::kDrawerSettleMs);
  _animation->setEasingCurve(QEasingCurve::OutCubic);
  // A settle to 1 finishes here too, so the position decides whether to hide.
  connect(_animation, &QPropertyAnimation::finished, this, [this] {
    if (_position <= 0) conceal();
  });

  // The strip is a child of the parent, not of the drawer: a closed drawer is hidden, and its
  // children could not receive the drag that opens it.
  _edge = new EdgeSwipeStrip(parent);
  _edge->setObjectName(QStringLiteral("drawerEdge"));
  _edge->hide();
  connect(_edge, &EdgeSwipeStrip::dragStarted, this, [this] {
    _animation->stop();
    _dragStart = _position;
    reveal();
  });
  // The distance adds to the position at the start of the drag: with a 300-pixel panel, 150 pixels
  // from closed give 0.5.
  connect(_edge, &EdgeSwipeStrip::dragMoved, this,
          [this](double dx) { setPosition(_dragStart + dx / double(_panelWidth)); });
  // A fast fling beats the position: a velocity of 400 opens from 0.2. Slower drags go to the
  // nearer end, with 0.5 counting as open.
  connect(_edge, &EdgeSwipeStrip::dragEnded, this, [this](double velocity) {
    if (velocity > kFlingVelocity) open();
    else if (velocity < -kFlingVelocity) close();
    else if (_position >= 0.5) open();
    else close();
  });
  parent->installEventFilter(this);
  setGeometry(parent->rect());

  auto* keys = new KeyBindings(this);
  keys->add(plainActivator(Qt::Key_Escape), [this] { close(); }, [this] { return _open; });
  hide();
}

ShellDrawer* ShellDrawer::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (auto* d = qobject_cast<ShellDrawer*>(const_cast<QWidget*>(w))) return d;
  return nullptr;
}

void ShellDrawer::setContent(QWidget* content) {
  // The same content is added again if it has been moved out of the panel meanwhile, as happens
  // when an owner lends one pane to two places.
  if (_content == content && (!content || content->parentWidget() == _panel)) return;
  _content = content;
  if (content) {
    _panel->layout()->addWidget(content);
    content->show();
  }
}

void ShellDrawer::open() {
  setOpenState(true);
  reveal();
  settle(1);
}

void ShellDrawer::reveal() {
  // Emitted before show(), so a listener can still put the content in place.
  if (!isVisible()) emit aboutToShow();
  setGeometry(parentWidget()->rect());
  show();
  raise();
}

void ShellDrawer::conceal() {
  if (isHidden()) return;
  hide();
  emit closed();
}

void ShellDrawer::close() {
  setOpenState(false);
  settle(0);
}

void ShellDrawer::closeNow() {
  _animation->stop();
  setOpenState(false);
  setPosition(0);
  conceal();
}

void ShellDrawer::setOpenState(bool open) {
  if (_open == open) return;
  _open = open;
  emit openChanged(open);
}

void ShellDrawer::settle(double target) {
  _animation->stop();
  // No animation runs when the target is already reached, so its finished signal can't do the
  // hiding, for instance after a drag back to 0.
  if (_position == target) {
    if (target <= 0) conceal();
    return;
  }
  _animation->setStartValue(_position);
  _animation->setEndValue(target);
  _animation->start();
}

void ShellDrawer::setEdgeDragEnabled(bool enabled) {
  _edgeEnabled = enabled;
  _edge->setVisible(enabled);
  if (enabled) {
    _edge->setGeometry(0, 0, ShellLayout::kDrawerEdgeWidth, parentWidget()->height());
    _edge->raise();
  }
}

void ShellDrawer::setPosition(double position) {
  position = qBound(0.0, position, 1.0);
  if (position == _position) return;
  _position = position;
  place();
  update();
}

void ShellDrawer::place() {
  // For a 300-pixel panel, position 0 gives x = -300, 0.5 gives -150 and 1 gives 0.
  _panel->setGeometry(qRound((_position - 1) * _panelWidth), 0, _panelWidth, height());
}

bool ShellDrawer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    _edge->setGeometry(0, 0, ShellLayout::kDrawerEdgeWidth, parentWidget()->height());
  }
  return QWidget::eventFilter(watched, event);
}

void ShellDrawer::resizeEvent(QResizeEvent*) { place(); }

void ShellDrawer::paintEvent(QPaintEvent*) {
  // The scrim darkens with the drawer's position, like a modal barrier.
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, qRound(138 * _position)));
}

void ShellDrawer::mousePressEvent(QMouseEvent* event) {
  if (!_panel->geometry().contains(event->position().toPoint())) close();
  event->accept();
}
