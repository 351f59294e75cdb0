#include <QApplication>
#include <QByteArray>
#include <QTimer>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/resource.h>

#include "platform/keychain_secret_store.h"
#include "platform/messenger.h"
#include "runner/app_delegate.h"
#include "runner/app_group_bridge.h"
#include "runner/app_loader.h"
#include "runner/command_line.h"
#include "runner/command_line_links.h"
#include "runner/corvel_links.h"
#include "runner/main_window.h"
#include "runner/runner_session.h"
#include "runner/single_instance.h"
#include "runner/window_placement.h"

int main(int argc, char** argv) {
  // The process holds bearer tokens in memory: no core dump of it (nor of the processes
  // it starts) writes them to disk, and no other process of the user may attach to it.
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  // First of all, so that a pairing link's token is readable by other users for as
  // short a time as can be; a later process forwards links it has already hidden.
  const QStringList links = CommandLineLinks::take(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("corvel"));
  QCoreApplication::setApplicationVersion(QStringLiteral(CORVEL_VERSION));
  // --help, --version and a wrong option answer before any window or web engine is made.
  QStringList given;
  for (int i = 0; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
  const CommandLine::Outcome command = CommandLine::parse(given + links);
  if (command.action != CommandLine::Action::Run) return CommandLine::finish(command);

  RunnerSession::prepareProcess();

  QApplication app(argc, argv);
  // The installed entry's name (share/applications/com.worlanic.corvel.desktop), which
  // Wayland compositors match the window to.
  QGuiApplication::setDesktopFileName(QStringLiteral("com.worlanic.corvel"));

  // A later process hands its links to the running one and leaves.
  SingleInstance instance;
  if (!instance.claimOrForward(links, qgetenv("XDG_ACTIVATION_TOKEN"))) return 0;

  KeychainSecretStore groupSecrets(QString::fromLatin1(AppGroupBridge::kGroupId));
  RunnerSession session(&groupSecrets);
  MainWindow& window = *session.window();
  AppDelegate& delegate = *session.delegate();
  WindowPlacement placement(&window);
  placement.restore();
  window.show();

  window.followRelay(&instance, &delegate);
  // Links given at start wait in the relay until App asks for them.
  delegate.handleOpen(links);

  int exitCode = 0;
  QTimer::singleShot(0, &window, [&]() {
    QString error;
    if (!AppLoader::start(QCoreApplication::applicationDirPath(), session.appSide(), window.host(), &error)) {
      std::fprintf(stderr, "corvel: %s\n", qPrintable(error));
      exitCode = 1;
      QCoreApplication::exit(1);
      return;
    }
  });
  const int rc = app.exec();
  return exitCode ? exitCode : rc;
}
