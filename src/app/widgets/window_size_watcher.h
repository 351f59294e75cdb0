#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <functional>

class QWidget;

// Tells a widget when the size of its top-level window changes, following the widget
// when it moves to another window.
class WindowSizeWatcher : public QObject {
  Q_OBJECT
 public:
  WindowSizeWatcher(QWidget* widget, std::function<void()> onResize);

  // The size of the widget's window now.
  QSize windowSize() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _follow();

  QWidget* _widget;
  QPointer<QWidget> _window;
  std::function<void()> _onResize;
};
