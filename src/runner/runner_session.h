#pragma once

#include <QObject>
#include <memory>

class AppDelegate;
class MainWindow;
class Messenger;
class SecretStore;

// The runner's window and the channels between it and App, wired as the program runs
// them: the runner's end and App's end of every channel joined, the link delegate on the
// window's relay, and a termination signal ending the program through its ordinary quit.
// The window is shown by the caller, and hidden as the program ends.
class RunnerSession : public QObject {
  Q_OBJECT
 public:
  // `appSide` is App's end of the channels; the session makes one when none is given.
  explicit RunnerSession(SecretStore* groupSecrets, Messenger* appSide = nullptr, QObject* parent = nullptr);
  ~RunnerSession() override;

  // What must be settled before the application object exists: the shared GL contexts of
  // the web views App brings up later.
  static void prepareProcess();

  Messenger* runnerSide() const { return _runnerSide.get(); }
  Messenger* appSide() const { return _appSide; }
  MainWindow* window() const { return _window.get(); }
  AppDelegate* delegate() const { return _delegate.get(); }

 private:
  // Delivers the window system's input that arrived before a termination signal.
  static void takeInputSentBefore();

  std::unique_ptr<Messenger> _runnerSide;
  std::unique_ptr<Messenger> _ownAppSide;
  Messenger* _appSide = nullptr;
  std::unique_ptr<MainWindow> _window;
  std::unique_ptr<AppDelegate> _delegate;
  bool _quitting = false;
};
