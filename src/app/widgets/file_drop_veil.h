#pragma once

#include <QWidget>

// The veil a pane shows while files hover over it: a tint over the whole pane and a
// card with the message. It takes no pointer input, so the drop target below keeps
// receiving the drag, and it follows its parent's size.
class FileDropVeil : public QWidget {
  Q_OBJECT
 public:
  FileDropVeil(const QString& message, QWidget* pane);

  const QString& message() const { return _message; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString _message;
};
