#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QWidget;

// Runs a function once a widget's next paint has gone to the screen, so that slow work
// waits for the frame the user is looking for; when no paint comes in time (the widget is
// hidden, say), it runs anyway after `fallbackMs`. The function runs at most once, and not
// at all when the widget is gone first.
class AfterPaint : public QObject {
  Q_OBJECT
 public:
  static constexpr int kFallbackMs = 500;

  static void run(QWidget* widget, std::function<void()> work, int fallbackMs = kFallbackMs);
  // The same after the next paint of any widget in the window the widget is in at that
  // time (a widget covered by its children gets no paint of its own).
  static void runAfterFrame(QWidget* widget, std::function<void()> work, int fallbackMs = kFallbackMs);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  AfterPaint(QWidget* owner, std::function<void()> work, int fallbackMs, bool anyInWindow);
  void fire();

  QPointer<QWidget> _owner;
  std::function<void()> _work;
  QTimer _fallback;
  bool _anyInWindow;
  bool _scheduled = false;
  bool _fired = false;
};
