#include "app/screens/shell/app_startup.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>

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

QFuture<CorvelApp*> run(const Environment& env) {
  auto promise = std::make_shared<QPromise<CorvelApp*>>();
  promise->start();
  QPointer<QWidget> host(env.host);
  auto step = [env](const QString& name) {
    if (env.trace) env.trace(name);
  };
  auto fail = [promise, host](std::exception_ptr error) {
    if (host) showFailure(host, reasonOf(error));
    promise->setException(error);
    promise->finish();
  };

  // 1. The channels exist already (the runner made them before it called the entry);
  // the app group's calls go out on this messenger.
  AppGroup::setMessenger(env.messenger);
  // The share sheet and the file choosers need the window.
  if (env.host) installDesktopStandIns(env.host->window());
  // 2. The client, with the stored connection.
  step(QStringLiteral("client"));
  Futures::then(LibrarySession::makeClient(env.prefs, env.secrets, QCoreApplication::instance()), env.host,
                [env, step, fail, promise, host](QFuture<CorvelClient*> created) {
                  CorvelClient* client = nullptr;
                  std::shared_ptr<LocalStore> store;
                  try {
                    client = Futures::value(created);
                    // 3. The store of the registry's current library.
                    const QString file = Home::databaseFile(*env.prefs);
                    step(QStringLiteral("store ") + file);
                    store = LibrarySession::openStore(file);
                  } catch (...) {
                    return fail(std::current_exception());
                  }
                  // The registry's tokens are read in the background; nothing below needs them.
                  Libraries::loadTokens();
                  // 4. Companions reach the same server.
                  step(QStringLiteral("appGroup"));
                  Futures::then(AppGroup::mirrorConnection(client), host, [=](QFuture<void> mirrored) {
                    try {
                      Futures::value(mirrored);
                      // 5-8. The app-wide values, read from the preferences.
                      step(QStringLiteral("appearance"));
                      AppAppearance::instance().load(*env.prefs);
                      step(QStringLiteral("hostingMode"));
                      HostingModeStore::instance().load(*env.prefs);
                      step(QStringLiteral("pinnedTags"));
                      PinnedTagsStore::instance().loadLocal(*env.prefs);
                      step(QStringLiteral("prefs"));
                      AppPrefs::load(*env.prefs);
                      // 9. The attachment cache on the current connection.
                      step(QStringLiteral("attachmentCache"));
                      LibrarySession::startAttachmentCache(*client);
                    } catch (...) {
                      return fail(std::current_exception());
                    }
                    // 10. The version, when the platform tells it.
                    step(QStringLiteral("version"));
                    AppInfo::setVersion(QCoreApplication::applicationVersion());
                    // 11. The root view.
                    step(QStringLiteral("root"));
                    auto* app = new CorvelApp(env.messenger, client, store, *env.prefs, host);
                    hostLayout(host)->addWidget(app);
                    app->show();
                    promise->addResult(app);
                    promise->finish();
                  });
                });
  return promise->future();
}

}  // namespace AppStartup
