#include <QApplication>
#include <QByteArray>
#include <QTimer>
#include <QWebEngineUrlScheme>
#include <cstdio>

#include "platform/keychain_secret_store.h"
#include "platform/messenger.h"
#include "runner/app_group_bridge.h"
#include "runner/app_loader.h"
#include "runner/corvel_links.h"
#include "runner/main_window.h"

int main(int argc, char** argv) {
  // The media scheme must be known before the application object exists.
  QWebEngineUrlScheme media("corvelmedia");
  media.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  media.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                 QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(media);
  // App brings up web views from a loaded library; the contexts must be shared first.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("corvel"));
  QCoreApplication::setApplicationVersion(QStringLiteral(CORVEL_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("corvel"));

  Messenger messenger;
  KeychainSecretStore groupSecrets(QString::fromLatin1(AppGroupBridge::kGroupId));
  MainWindow window(&messenger, &groupSecrets);
  window.show();

  const QStringList args = app.arguments().mid(1);
  int exitCode = 0;
  QTimer::singleShot(0, &window, [&]() {
    QString error;
    if (!AppLoader::start(QCoreApplication::applicationDirPath(), &messenger, window.host(), &error)) {
      std::fprintf(stderr, "corvel: %s\n", qPrintable(error));
      exitCode = 1;
      QCoreApplication::exit(1);
      return;
    }
    for (const QString& a : args)
      if (a.contains(QStringLiteral("://"))) window.links()->receive(a);
  });
  const int rc = app.exec();
  return exitCode ? exitCode : rc;
}
