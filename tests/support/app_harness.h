#pragma once

#include <QJsonArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/note.h"

class CorvelApp;
class EditorCore;
class EditorPane;
class Home;
class KeyValueStore;
class LocalStore;
class MainWindow;
class Messenger;
class QWidget;
class RunnerSession;
class SecretStore;
class WideShell;
class WorkspaceController;

// The whole application as `corvel` assembles it, inside a test process: the runner's
// window and channels (RunnerSession), App started in the window's host, the real
// editor page, and the home controller's shell. By default App starts through the very
// entry the runner calls (`corvel_app_start`), on the process's preferences and the
// Secret Service; tests run in a throwaway home. Given preferences and secrets, it starts
// through the same start-up on those instead.
//
// The process must have been prepared as the runner prepares it (RunnerSession::
// prepareProcess before the application object: CORVEL_APP_TEST_MAIN does it).
class AppHarness {
 public:
  struct Options {
    KeyValueStore* prefs = nullptr;
    SecretStore* secrets = nullptr;
    // The companions' token store (the runner's is the Secret Service); memory when none.
    SecretStore* groupSecrets = nullptr;
    // App's end of the channels (a recording one, say); the session's own when none.
    Messenger* appSide = nullptr;
    std::function<void(const QString& step)> trace;
  };

  AppHarness();
  explicit AppHarness(Options options);
  ~AppHarness();
  AppHarness(const AppHarness&) = delete;
  AppHarness& operator=(const AppHarness&) = delete;

  // RunnerSession::prepareProcess, for a main() that has no runner header.
  static void prepareProcess();

  // Shows the window and starts App; false (with a warning) when it did not come up.
  bool start(int timeoutMs = 20000);
  // The same without waiting for App to come up: for a start that stops on a screen of its own.
  bool launch();
  // Starts, passes the welcome screen when it shows, and waits for the editor page.
  bool startToEditor(int timeoutMs = 40000);

  RunnerSession& session() const;
  MainWindow* window() const;
  CorvelApp* app() const;
  Home* home() const;
  WorkspaceController& workspace() const;
  WideShell* shell() const;
  EditorPane* editor() const;
  EditorCore* core() const;
  std::shared_ptr<LocalStore> store() const;

  // The welcome screen's "Just start writing", when it shows; the starter notes it seeds
  // are removed again.
  void passWelcome();
  // The editor holds the current selection and its page is idle.
  bool waitEditorLoaded(int timeoutMs = 30000) const;
  // Ctrl+N as the user gives it, then the new note's page with its title focused.
  bool composeNew();
  // Opens a stored note in the editor.
  bool openNote(const QString& id);
  // Keystrokes into the editor's web view, as a user types them.
  void type(const QString& text) const;
  void key(int key, int modifiers = 0) const;
  // A script in the editor's page, and its value.
  QVariant eval(const QString& script) const;
  // The editor has no unsaved edit and no save running.
  bool waitSaved(int timeoutMs = 10000) const;
  // The stored, not deleted note whose body contains `text`.
  std::optional<Note> noteContaining(const QString& text) const;

 private:
  struct Parts;
  std::unique_ptr<Parts> _p;
};

// main() of a test class that runs the app: the process prepared as the runner prepares it.
#define CORVEL_APP_TEST_MAIN(TestClass)                            \
  int main(int argc, char** argv) {                                \
    AppHarness::prepareProcess();                                  \
    QApplication app(argc, argv);                                  \
    QCoreApplication::setApplicationName(QStringLiteral("corvel")); \
    TestClass test;                                                \
    return QTest::qExec(&test, argc, argv);                        \
  }
