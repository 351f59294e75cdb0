#include "app/widgets/root_navigator.h"

#include <QApplication>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/widgets/widgets_layout.h"

namespace {
QPointer<RootNavigator>& rootSlot() {
  static QPointer<RootNavigator> navigator;
  return navigator;
}
}  // namespace

RootNavigator::RootNavigator(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("rootNavigator"));
  _stack = new QStackedLayout(this);
  _stack->setContentsMargins(0, 0, 0, 0);
  if (!rootSlot()) rootSlot() = this;
}

RootNavigator::~RootNavigator() {
  if (rootSlot() == this) rootSlot() = nullptr;
  // The routes still pushed go with the navigator's children, after its own members.
  for (const Route& route : std::as_const(_routes))
    if (route.content) disconnect(route.content, nullptr, this, nullptr);
}

RootNavigator* RootNavigator::root() { return rootSlot(); }

RootNavigator* RootNavigator::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (auto* nav = qobject_cast<RootNavigator*>(const_cast<QWidget*>(w))) return nav;
  return root();
}

void RootNavigator::setFirstRoute(QWidget* route) {
  Q_ASSERT(_routes.isEmpty());
  route->setParent(this);
  _stack->addWidget(route);
  _routes.append({route, route, {}, route, {}});
  showTop();
}

void RootNavigator::push(QWidget* route, PopGuard guard) {
  // Pushed pages stand on the window's background, below the title-bar area.
  auto* frame = new QWidget(this);
  frame->setObjectName(QStringLiteral("routeFrame"));
  frame->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, WidgetsLayout::kRouteTopInset, 0, 0);
  layout->addWidget(route);
  _stack->addWidget(frame);
  if (!_routes.isEmpty()) _routes.last().resume = QApplication::focusWidget();
  _routes.append({frame, route, std::move(guard), route, {}});
  connect(route, &QObject::destroyed, this, &RootNavigator::dropRoute);
  showTop();
  emit routesChanged();
}

void RootNavigator::dropRoute(QObject* content) {
  for (qsizetype i = 1; i < _routes.size(); ++i) {
    if (_routes[i].identity != content && _routes[i].content) continue;
    const Route route = _routes.takeAt(i);
    if (route.frame) {
      _stack->removeWidget(route.frame);
      route.frame->hide();
      route.frame->deleteLater();
    }
    showTop();
    emit routesChanged();
    return;
  }
}

void RootNavigator::maybePop() {
  if (!canPop()) return;
  const Route& top = _routes.last();
  if (top.guard && !top.guard()) return;
  popTop();
  emit routesChanged();
}

void RootNavigator::popToFirst() {
  if (!canPop()) return;
  while (canPop()) popTop();
  emit routesChanged();
}

void RootNavigator::popTop() {
  const Route route = _routes.takeLast();
  // Its frame goes later, maybe with the navigator: its destroyed() must not reach a
  // navigator that is being destroyed.
  if (route.content) disconnect(route.content, &QObject::destroyed, this, &RootNavigator::dropRoute);
  if (route.frame) {
    _stack->removeWidget(route.frame);
    route.frame->hide();
    route.frame->deleteLater();
  }
  showTop();
}

void RootNavigator::showTop() {
  if (_routes.isEmpty()) return;
  QWidget* frame = _routes.last().frame;
  if (!frame) return;
  _stack->setCurrentWidget(frame);
  // Key bindings follow the focus: a route that is shown holds it, back where it was when
  // a route was pushed over it.
  // (Hiding the route that held it has already moved the keyboard somewhere of Qt's choice.)
  const QPointer<QWidget> resume = _routes.last().resume;
  _routes.last().resume = nullptr;
  if (resume && resume->isVisibleTo(frame) && (resume == frame || frame->isAncestorOf(resume)) &&
      resume->focusPolicy() != Qt::NoFocus)
    return resume->setFocus(Qt::OtherFocusReason);
  QWidget* focus = QApplication::focusWidget();
  if (!focus || (focus != frame && !frame->isAncestorOf(focus))) {
    if (frame->focusPolicy() == Qt::NoFocus) frame->setFocusPolicy(Qt::ClickFocus);
    frame->setFocus(Qt::OtherFocusReason);
  }
}

QWidget* RootNavigator::top() const { return _routes.isEmpty() ? nullptr : _routes.last().content.data(); }
QWidget* RootNavigator::first() const { return _routes.isEmpty() ? nullptr : _routes.first().content.data(); }

QWidget* RootNavigator::routeOf(const QWidget* widget) const {
  for (const Route& r : _routes)
    if (r.frame && (r.frame == widget || r.frame->isAncestorOf(widget))) return r.content;
  return nullptr;
}
