#include "runner/runner_session.h"

#include <QCoreApplication>
#include <QWebEngineUrlScheme>
#include <csignal>

#include "platform/messenger.h"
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
    // The ordinary quit: the windows close and App writes what is still unsaved.
    QCoreApplication::quit();
  });
}

void RunnerSession::prepareProcess() {
  // The pages load from files; without LocalScheme their media requests never reach the
  // handler.
  QWebEngineUrlScheme media("corvelmedia");
  media.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  media.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                 QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(media);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

RunnerSession::~RunnerSession() {
  _delegate.reset();
  _window.reset();
}
