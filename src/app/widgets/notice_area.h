#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/state/notice.h"

class QLabel;
class QPushButton;

// The window's notice area: one short message at a time at the bottom centre of the
// window, with an optional action. A newer notice replaces the one shown. The area is
// only as large as its card, so the window stays usable around it.
class NoticeArea : public QWidget {
  Q_OBJECT
 public:
  // The area of the window of `context`, made on first use.
  static NoticeArea* of(QWidget* context);
  // A sink bound to the area that is current now: later notices still reach it after
  // the screen that asked has closed.
  static NoticeSink sinkFor(QWidget* context);

  void showNotice(const Notice& notice);
  void hideCurrent();

  bool isShowingNotice() const { return !_notice.text.isEmpty(); }
  const Notice& current() const { return _notice; }
  QPushButton* actionButton() const { return _action; }
  QPushButton* closeButton() const { return _close; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  explicit NoticeArea(QWidget* window);
  void place();
  void runAction();

  Notice _notice;
  QLabel* _text = nullptr;
  QPushButton* _action = nullptr;
  QPushButton* _close = nullptr;
  QTimer _timer;
};
