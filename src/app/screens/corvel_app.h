#pragma once

#include <QWidget>

class Messenger;
class MacTitleBar;

// The root view: the application's title bar over the main area.
class CorvelApp : public QWidget {
  Q_OBJECT
 public:
  explicit CorvelApp(Messenger* messenger, QWidget* parent = nullptr);

  MacTitleBar* titleBar() const { return _titleBar; }
  QWidget* mainArea() const { return _mainArea; }

 private:
  MacTitleBar* _titleBar = nullptr;
  QWidget* _mainArea = nullptr;
};
