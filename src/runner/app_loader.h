#pragma once

#include <QString>

class Messenger;
class QWidget;

// Loads libApp.so and starts it. The runner calls no other code of App: everything else
// passes over the channels.
class AppLoader {
 public:
  using StartFn = void (*)(Messenger*, QWidget*);

  // Where the library of a runner in `programDir` is: beside it in the build tree, in
  // "<prefix>/lib/corvel" beside "<prefix>/bin" once installed. Empty when neither exists.
  static QString libraryPath(const QString& programDir);

  // True when the library was found in or for `programDir` and started; `error` says why not.
  static bool start(const QString& programDir, Messenger* messenger, QWidget* host, QString* error);
};
