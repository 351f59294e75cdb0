#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QStackedLayout;

// The window's stack of routes: the top one is shown, those below stay alive. The first
// route stays for good; every other screen is pushed over it and popped off again.
class RootNavigator : public QWidget {
  Q_OBJECT
 public:
  // Asked before the top route pops; false keeps it.
  using PopGuard = std::function<bool()>;

  explicit RootNavigator(QWidget* parent = nullptr);
  ~RootNavigator() override;

  // The window's root navigator, reachable from outside its own subtree.
  static RootNavigator* root();
  // The navigator that holds `widget`, or the root one.
  static RootNavigator* of(const QWidget* widget);

  // The navigator takes ownership of `route`.
  void setFirstRoute(QWidget* route);
  // A route that closes itself (deletes itself) leaves the stack.
  void push(QWidget* route, PopGuard guard = {});
  // What a pane calls, by name, to show a page over the window.
  Q_INVOKABLE void pushPage(QWidget* page) { push(page); }
  bool canPop() const { return _routes.size() > 1; }
  // Pops the top route unless it is the first one or its guard refuses.
  void maybePop();
  void popToFirst();

  int depth() const { return int(_routes.size()); }
  QWidget* top() const;
  QWidget* first() const;
  // The route `widget` lies in, or none.
  QWidget* routeOf(const QWidget* widget) const;

 signals:
  void routesChanged();

 private:
  struct Route {
    QPointer<QWidget> frame;
    QPointer<QWidget> content;
    PopGuard guard;
    // The route as it was pushed: a widget's destroyed() comes before its QPointers let go.
    const QObject* identity = nullptr;
    // What held the keyboard in this route when another was pushed over it.
    QPointer<QWidget> resume;
  };
  void popTop();
  void dropRoute(QObject* content);
  void showTop();

  QStackedLayout* _stack = nullptr;
  QList<Route> _routes;
};
