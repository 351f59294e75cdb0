/*
 * Runs the whole application inside a test process and drives it as a user would. The constructor
 * builds the runner session and its window, launch() starts App in that window's host, and the
 * destructor takes both down so another harness can follow. The accessors hold no pointers of
 * their own: they walk from the window's host to the app, home, shell and editor on each call.
 * Nearly every step finishes on the event loop, so methods act first and then poll a condition
 * until a timeout, with a warning or a false result when it isn't met.
 */
#include "support/app_harness.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/data/local_store.h"
#include "app/screens/shell/app_startup.h"
#include "app/screens/shell/corvel_app.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/shell/home.h"
#include "app/screens/shell/wide_shell.h"
#include "app/services/libraries.h"
#include "app/state/pinned_tags_store.h"
#include "platform/key_value_store.h"
#include "app/state/workspace_controller.h"
#include "platform/memory_secret_store.h"
#include "platform/messenger.h"
#include "runner/main_window.h"
#include "runner/runner_session.h"
#include "support/test_wait.h"

// The entry of libApp.so, linked into the test.
extern "C" void corvel_app_start(Messenger* messenger, QWidget* host);

// The session is declared last and so destroyed first, while the fallback secret store it may have
// been given still exists.
struct AppHarness::Parts {
  Options options;
  MemorySecretStore memoryGroupSecrets;
  std::unique_ptr<RunnerSession> session;
};

AppHarness::AppHarness() : AppHarness(Options{}) {}

AppHarness::AppHarness(Options options) : _p(std::make_unique<Parts>()) {
  _p->options = std::move(options);
  // Read from the moved-to copy, since `options` has been moved from by now.
  SecretStore* group = _p->options.groupSecrets ? _p->options.groupSecrets : &_p->memoryGroupSecrets;
  _p->session = std::make_unique<RunnerSession>(group, _p->options.appSide);
  _p->session->window()->resize(MainWindow::kContentWidth, MainWindow::kContentHeight);
  if (_p->options.prefs) Libraries::configure(_p->options.prefs, _p->options.secrets);
}

AppHarness::~AppHarness() {
  _p->session.reset();
  // No event loop runs between two harnesses, so objects waiting on deleteLater() are deleted here
  // by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The process-wide store, pins and registry let go of this run's files and stores, so
  // that the next harness of the process starts as a fresh program would.
  // (A library folder that takes no writes, full or read-only, keeps the last one open.)
  try {
    LocalStore::open(QStringLiteral("corvel-test-idle.db"));
  } catch (const std::exception& error) {
    // Only warned about, because an exception leaving a destructor would end the process.
    qWarning("app harness: the library stays open: %s", error.what());
  }
  if (_p->options.prefs) {
    // The pins are reloaded from the process-wide preferences, as the ones passed in belong to the
    // caller and may not outlive this harness.
    PinnedTagsStore::instance().loadLocal(KeyValueStore::instance());
    Libraries::configure(nullptr, nullptr);
  }
}

void AppHarness::prepareProcess() { RunnerSession::prepareProcess(); }

bool AppHarness::start(int timeoutMs) {
  if (!launch()) return false;
  if (!TestWait::until([this] { return app() && home(); }, timeoutMs)) {
    qWarning("app harness: App did not come up");
    return false;
  }
  return true;
}

bool AppHarness::launch() {
  MainWindow* w = window();
  w->show();
  if (!QTest::qWaitForWindowExposed(w)) {
    qWarning("app harness: the window was not exposed");
    return false;
  }
  // The window is the timer's context object, so the start is dropped if the window goes first.
  if (!_p->options.prefs) {
    // As the runner does: from the event loop, after the channels exist.
    QTimer::singleShot(0, w, [this, w] { corvel_app_start(_p->session->appSide(), w->host()); });
  } else {
    AppStartup::Environment env;
    env.messenger = _p->session->appSide();
    env.host = w->host();
    env.prefs = _p->options.prefs;
    env.secrets = _p->options.secrets;
    env.trace = _p->options.trace;
    AppStartup::run(env);
  }
  return true;
}

// Each stage gets the full timeout, not a share of it: with 40000 ms, start, editor and load may
// take 40 s each, plus up to 10 s in passWelcome().
bool AppHarness::startToEditor(int timeoutMs) {
  if (!start(timeoutMs)) return false;
  passWelcome();
  if (!TestWait::until([this] { return editor() && core()->editorReady(); }, timeoutMs)) {
    qWarning("app harness: the editor page did not become ready");
    return false;
  }
  return waitEditorLoaded(timeoutMs);
}

RunnerSession& AppHarness::session() const { return *_p->session; }
MainWindow* AppHarness::window() const { return _p->session->window(); }
CorvelApp* AppHarness::app() const { return window()->host()->findChild<CorvelApp*>(); }
Home* AppHarness::home() const { return app() ? app()->home() : nullptr; }
// Unlike the accessors around it, this dereferences home() unchecked, so call it only once start()
// has succeeded.
WorkspaceController& AppHarness::workspace() const { return *home()->workspace(); }
WideShell* AppHarness::shell() const { return home() ? home()->shell() : nullptr; }
EditorPane* AppHarness::editor() const { return shell() ? shell()->editorPane() : nullptr; }
EditorCore* AppHarness::core() const { return editor() ? editor()->core() : nullptr; }
std::shared_ptr<LocalStore> AppHarness::store() const { return home() ? home()->store() : nullptr; }

void AppHarness::passWelcome() {
  if (!home() || !home()->showingWelcome()) return;
  // Taken before the click, so that notes already in the library are told apart from the seeded
  // ones and kept.
  const QStringList before = store() ? store()->allNoteIds() : QStringList();
  if (auto* button = window()->findChild<QAbstractButton*>(QStringLiteral("welcomeStartWriting"))) button->click();
  (void)TestWait::until([this] { return shell() != nullptr; }, 10000);
  // The starter notes it seeds would stand in every test's lists: the tests build their
  // library from an empty one.
  const std::shared_ptr<LocalStore> open = store();
  if (!open || !shell()) return;
  for (const QString& id : open->allNoteIds()) {
    if (before.contains(id)) continue;
    open->deleteNoteLocal(id);
    open->purgeNoteLocal(id);
  }
  workspace().bumpRevision();
}

bool AppHarness::waitEditorLoaded(int timeoutMs) const {
  return TestWait::until(
      [this] {
        EditorCore* c = core();
        // Comparing keys matters right after a selection change: the editor may still hold the
        // previous note, and being ready alone would pass for loaded.
        return c && c->editorReady() && c->loadedKey() && *c->loadedKey() == c->selectionKey() &&
               !c->loadingSelection();
      },
      timeoutMs);
}

bool AppHarness::composeNew() {
  // Read before the key press, so that any change counts: if it was 3, the wait ends as soon as it
  // is no longer 3.
  const int serial = workspace().composeSerial();
  QTest::keyClick(window(), Qt::Key_N, Qt::ControlModifier);
  if (!TestWait::until([&] { return workspace().composeSerial() != serial; }, 5000)) {
    qWarning("app harness: Ctrl+N composed nothing");
    return false;
  }
  // The new note's page has its title focused once the editor reports the focus.
  if (!waitEditorLoaded()) {
    qWarning("app harness: the composed note's page did not load");
    return false;
  }
  if (!TestWait::until([this] { return workspace().editorFocused(); }, 10000)) {
    qWarning("app harness: the composed note's page never took the focus");
    return false;
  }
  return true;
}

bool AppHarness::openNote(const QString& id) {
  workspace().selectNote(id);
  return waitEditorLoaded();
}

void AppHarness::type(const QString& text) const { QTest::keyClicks(editor()->webView()->focusProxy(), text); }

void AppHarness::key(int key, int modifiers) const {
  QTest::keyClick(editor()->webView()->focusProxy(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
}

// The page answers through a callback, so this turns the event loop until it arrives; with no
// answer in 10 seconds the result stays an invalid QVariant.
QVariant AppHarness::eval(const QString& script) const {
  bool done = false;
  QVariant result;
  core()->bridge()->page()->runScript(script, [&](const QVariant& value) {
    result = value;
    done = true;
  });
  if (!TestWait::until([&] { return done; }, 10000)) qWarning("app harness: script did not answer: %s", qPrintable(script.left(80)));
  return result;
}

bool AppHarness::waitSaved(int timeoutMs) const {
  // Both are needed: a save may still be running when no unsaved edit is left.
  return TestWait::until([this] { return !core()->hasUnsavedEdit() && !core()->saving(); }, timeoutMs);
}

std::optional<Note> AppHarness::noteContaining(const QString& text) const {
  const std::shared_ptr<LocalStore> s = store();
  if (!s) return std::nullopt;
  // The first match in the store's id order wins. The search is case-sensitive, a note without a
  // body counts as empty, and an empty `text` matches the first note that can be read.
  for (const QString& id : s->allNoteIds())
    if (std::optional<Note> note = s->getNote(id); note && note->body.value_or(QString()).contains(text)) return note;
  return std::nullopt;
}
