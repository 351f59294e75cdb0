#include <QApplication>
#include <QByteArray>
#include <QTimer>
#include <QWebEngineUrlScheme>
#include <cstdio>

#include "platform/keychain_secret_store.h"
#include "platform/messenger.h"
#include "runner/app_delegate.h"
#include "runner/app_group_bridge.h"
#include "runner/app_loader.h"
#include "runner/corvel_links.h"
#include "runner/main_window.h"
#include "runner/single_instance.h"

int main(int argc, char** argv) {
  // The media scheme must be known before the application object exists. The pages load
  // from files; without LocalScheme their media requests never reach the handler.
  QWebEngineUrlScheme media("corvelmedia");
  media.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  media.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                 QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(media);
  // App brings up web views from a loaded library; the contexts must be shared first.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("corvel"));
  QCoreApplication::setApplicationVersion(QStringLiteral(CORVEL_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("corvel"));

  // A later process hands its links to the running one and leaves.
  const QStringList args = app.arguments().mid(1);
  SingleInstance instance;
  if (!instance.claimOrForward(args, qgetenv("XDG_ACTIVATION_TOKEN"))) return 0;

  // One endpoint for the runner, one for App: each side's sends reach the other's handlers.
  Messenger messenger;
  Messenger appMessenger;
  Messenger::join(messenger, appMessenger);
  KeychainSecretStore groupSecrets(QString::fromLatin1(AppGroupBridge::kGroupId));
  MainWindow window(&messenger, &groupSecrets);
  window.show();

  AppDelegate delegate(window.links());
  window.followRelay(&instance, &delegate);
  // Links given at start wait in the relay until App asks for them.
  delegate.handleOpen(args);

  int exitCode = 0;
  QTimer::singleShot(0, &window, [&]() {
    QString error;
    if (!AppLoader::start(QCoreApplication::applicationDirPath(), &appMessenger, window.host(), &error)) {
      std::fprintf(stderr, "corvel: %s\n", qPrintable(error));
      exitCode = 1;
      QCoreApplication::exit(1);
      return;
    }
  });
  const int rc = app.exec();
  return exitCode ? exitCode : rc;
}
