#pragma once

#include <QString>

class Messenger;
class QWidget;

// Loads libApp.so from the runner's own folder and starts it. The runner calls no
// other code of App: everything else passes over the channels.
class AppLoader {
 public:
  using StartFn = void (*)(Messenger*, QWidget*);

  // True when the library was found and started; `error` says why not.
  static bool start(const QString& folder, Messenger* messenger, QWidget* host, QString* error);
};
