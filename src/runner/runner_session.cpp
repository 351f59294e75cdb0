#include "runner/runner_session.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <csignal>
#include <cstdlib>
#if defined(CORVEL_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include "platform/messenger.h"
#include "platform/quit_guard.h"
#include "runner/app_delegate.h"
#include "runner/main_window.h"
#include "runner/termination_signals.h"

RunnerSession::RunnerSession(SecretStore* groupSecrets, Messenger* appSide, QObject* parent)
    : QObject(parent), _runnerSide(std::make_unique<Messenger>()) {
  if (!appSide) {
    _ownAppSide = std::make_unique<Messenger>();
    appSide = _ownAppSide.get();
  }
  _appSide = appSide;
  // Each side's sends reach the other's handlers.
  Messenger::join(*_runnerSide, *_appSide);
  _window = std::make_unique<MainWindow>(_runnerSide.get(), groupSecrets);
  _delegate = std::make_unique<AppDelegate>(_window->links());
  connect(&TerminationSignals::instance(), &TerminationSignals::received, this, [this](int signal) {
    if (_quitting) {
      // Asked twice: the user insists, and the default action ends the process.
      std::signal(signal, SIG_DFL);
      std::raise(signal);
      return;
    }
    _quitting = true;
    // A signal asks nobody: App keeps what it could not store where it still can.
    QuitGuard::letGo();
    takeInputSentBefore();
    // The ordinary quit: the windows close and App writes what is still unsaved.
    QCoreApplication::quit();
  });
  // The program is ending: the window goes at once, and App writes what is unsaved
  // behind it (connected before App starts, so this runs first).
  connect(qApp, &QCoreApplication::aboutToQuit, _window.get(), &QWidget::hide);
}

void RunnerSession::takeInputSentBefore() {
  // The keys typed just before a signal may still wait in the connection to the window
  // system (a loaded machine reads them late): they are the user's last edit, and must
  // reach the editor before the quit asks it for its document. A round trip to the X
  // server brings in everything it sent before; the loop then delivers it.
#if defined(CORVEL_HAVE_XCB) && QT_CONFIG(xcb)
  if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
    if (xcb_connection_t* connection = x11->connection())
      std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  }
#endif
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void RunnerSession::prepareProcess() {
  // The web engine is loaded by App after the first frame; it shares the application's GL
  // context, which exists only when asked for before the application object. (What else
  // the engine needs first, its URL scheme, the engine's library registers itself.)
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

RunnerSession::~RunnerSession() {
  _delegate.reset();
  _window.reset();
}
