#include "app/screens/shell/app_startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

#include "app/screens/shell/corvel_app.h"
#include "app/screens/shell/desktop_stand_ins.h"
#include "app/screens/shell/home.h"
#include "app/services/app_group.h"
#include "app/services/app_prefs.h"
#include "app/services/libraries.h"
#include "app/state/app_appearance.h"
#include "app/state/hosting_mode_store.h"
#include "app/state/library_session.h"
#include "app/state/pinned_tags_store.h"
#include "app/util/app_info.h"
#include "app/util/futures.h"
#include "app/widgets/plain_label.h"
#include "platform/key_value_store.h"

namespace {

QVBoxLayout* hostLayout(QWidget* host) {
  if (auto* existing = qobject_cast<QVBoxLayout*>(host->layout())) return existing;
  delete host->layout();
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

void showFailure(QWidget* host, const QString& reason) {
  auto* label = plainLabel(QStringLiteral("Corvel could not start.\n%1").arg(reason), host);
  label->setObjectName(QStringLiteral("startFailure"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  hostLayout(host)->addWidget(label);
}

// What the user is told when the library's file cannot be opened, and what they can do.
QString openFailureText(LibrarySession::OpenFailure cause, const QString& file, const QString& where) {
  const QString folder = QDir::toNativeSeparators(where);
  switch (cause) {
    case LibrarySession::OpenFailure::locked:
      return QStringLiteral(
                 "Corvel cannot open your library: another program is using its file %1 "
                 "and keeps it locked.\n"
                 "Close that program (or a second Corvel), or wait until it is done, then choose Try Again.")
          .arg(file);
    case LibrarySession::OpenFailure::diskFull:
      return QStringLiteral(
                 "Corvel cannot open your library: the disk that holds it is full.\n"
                 "Free some space on it (the library is in %1), then choose Try Again.")
          .arg(folder);
    case LibrarySession::OpenFailure::damaged:
      return QStringLiteral(
                 "Corvel cannot open your library: its file %1 is damaged.\n"
                 "Start with an Empty Library keeps the damaged file beside it as %1.damaged-<date and time> "
                 "and starts an empty library in its place (with a server, its notes can be brought back "
                 "from it). Or put back a copy of the file from a backup, then choose Try Again.")
          .arg(file);
    case LibrarySession::OpenFailure::unopenable:
      break;
  }
  return QStringLiteral(
             "Corvel cannot open your library: %1 in %2 is not a file it can open "
             "(a folder of that name, or a file it may not read and write).\n"
             "Move it out of the way or give it back to your user, then choose Try Again.")
      .arg(file, folder);
}

// The failed open with the ways on: Try Again always, an empty library for a damaged file.
void showOpenFailure(QWidget* host, const LibrarySession::OpenError& error, const QString& file,
                     std::function<void(bool replaceDamaged)> retry) {
  const LibrarySession::OpenFailure cause = error.cause;
  auto* view = new QWidget(host);
  view->setObjectName(QStringLiteral("startFailure"));
  auto* column = new QVBoxLayout(view);
  column->addStretch();
  auto* label = plainLabel(openFailureText(cause, file, error.folder), view);
  label->setObjectName(QStringLiteral("startFailureText"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  column->addWidget(label);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto addButton = [&](const QString& text, const char* name, bool replaceDamaged) {
    auto* button = new QPushButton(text, view);
    button->setObjectName(QLatin1String(name));
    buttons->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, view, [view, retry, replaceDamaged] {
      // Out of the click first: the view goes away with the new attempt.
      view->hide();
      view->deleteLater();
      QTimer::singleShot(0, [retry, replaceDamaged] { retry(replaceDamaged); });
    });
    return button;
  };
  if (cause == LibrarySession::OpenFailure::damaged)
    addButton(QStringLiteral("Start with an Empty Library"), "startEmptyLibrary", true);
  addButton(QStringLiteral("Try Again"), "startTryAgain", false)->setDefault(true);
  buttons->addStretch();
  column->addLayout(buttons);
  column->addStretch();
  hostLayout(host)->addWidget(view);
}

QString reasonOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("An unknown error occurred.");
}

}  // namespace

namespace AppStartup {

namespace {

struct Start {
  Environment env;
  std::shared_ptr<QPromise<CorvelApp*>> promise;
  QPointer<QWidget> host;
  CorvelClient* client = nullptr;

  void step(const QString& name) const {
    if (env.trace) env.trace(name);
  }
  void fail(std::exception_ptr error) const {
    if (host) showFailure(host, reasonOf(error));
    promise->setException(error);
    promise->finish();
  }
};

// 3. The store of the registry's current library; a file that cannot be opened waits on
// the user, and the start goes on from here when they try again.
void openStore(const std::shared_ptr<Start>& start, bool replaceDamaged) {
  if (!start->host) return;
  const QString file = Home::databaseFile(*start->env.prefs);
  std::shared_ptr<LocalStore> store;
  try {
    start->step(QStringLiteral("store ") + file);
    store = LibrarySession::openStore(file, replaceDamaged);
  } catch (const LibrarySession::OpenError& error) {
    qWarning().noquote() << "start: the library cannot be opened:" << error.what();
    showOpenFailure(start->host, error, file, [start](bool replace) { openStore(start, replace); });
    return;
  } catch (...) {
    return start->fail(std::current_exception());
  }
  const QPointer<QWidget> host = start->host;
  CorvelClient* client = start->client;
  const Environment env = start->env;
  // The registry's tokens are read in the background; nothing below needs them.
  Libraries::loadTokens();
  // 4. Companions reach the same server.
  start->step(QStringLiteral("appGroup"));
  Futures::then(AppGroup::mirrorConnection(client), host, [=](QFuture<void> mirrored) {
    try {
      Futures::value(mirrored);
      // 5-8. The app-wide values, read from the preferences.
      start->step(QStringLiteral("appearance"));
      AppAppearance::instance().load(*env.prefs);
      start->step(QStringLiteral("hostingMode"));
      HostingModeStore::instance().load(*env.prefs);
      start->step(QStringLiteral("pinnedTags"));
      PinnedTagsStore::instance().loadLocal(*env.prefs);
      start->step(QStringLiteral("prefs"));
      AppPrefs::load(*env.prefs);
      // 9. The attachment cache on the current connection.
      start->step(QStringLiteral("attachmentCache"));
      LibrarySession::startAttachmentCache(*client);
    } catch (...) {
      return start->fail(std::current_exception());
    }
    // 10. The version, when the platform tells it.
    start->step(QStringLiteral("version"));
    AppInfo::setVersion(QCoreApplication::applicationVersion());
    // 11. The root view.
    start->step(QStringLiteral("root"));
    auto* app = new CorvelApp(env.messenger, client, store, *env.prefs, host);
    hostLayout(host)->addWidget(app);
    app->show();
    start->promise->addResult(app);
    start->promise->finish();
  });
}

}  // namespace

QFuture<CorvelApp*> run(const Environment& env) {
  auto start = std::make_shared<Start>();
  start->env = env;
  start->promise = std::make_shared<QPromise<CorvelApp*>>();
  start->promise->start();
  start->host = env.host;

  // 1. The channels exist already (the runner made them before it called the entry);
  // the app group's calls go out on this messenger.
  AppGroup::setMessenger(env.messenger);
  // The share sheet and the file choosers need the window.
  if (env.host) installDesktopStandIns(env.host->window());
  // 2. The client, with the stored connection.
  start->step(QStringLiteral("client"));
  Futures::then(LibrarySession::makeClient(env.prefs, env.secrets, QCoreApplication::instance()), env.host,
                [start](QFuture<CorvelClient*> created) {
                  try {
                    start->client = Futures::value(created);
                  } catch (...) {
                    return start->fail(std::current_exception());
                  }
                  openStore(start, false);
                });
  return start->promise->future();
}

}  // namespace AppStartup
