#pragma once

#include <QWidget>

class Messenger;

// The root view: the application's title bar over the main area.
class CorvelApp : public QWidget {
  Q_OBJECT
 public:
  explicit CorvelApp(Messenger* messenger, QWidget* parent = nullptr);

  QWidget* titleBar() const { return _titleBar; }
  QWidget* mainArea() const { return _mainArea; }

 private:
  QWidget* _titleBar = nullptr;
  QWidget* _mainArea = nullptr;
};
