#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The application's lifecycle as the home controller reacts to it.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// Follows the window of a widget and the application's state: the window hidden or
// minimised, or the application hidden, is `hidden`; suspended is `paused`; in front
// again is `resumed`; in the background with the window shown is `inactive`. Tells its
// listeners of each change of state, once.
class AppLifecycle : public QObject {
  Q_OBJECT
 public:
  explicit AppLifecycle(QWidget* watched);

  AppLifecycleState state() const { return _state; }

 signals:
  void stateChanged(AppLifecycleState state);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow();
  AppLifecycleState current() const;
  void update();

  QPointer<QWidget> _watched;
  QPointer<QWidget> _window;
  AppLifecycleState _state = AppLifecycleState::resumed;
};
