/*
 * Ties four state controllers to the settings screen and passes their values on. The getters for
 * server and connection values keep no copies but ask the controller behind them; only the app's
 * version text and the busy flag are stored here. News flows the other way: changed values go out
 * as changed(), a saved connection as connectionSaved(), notices as messages on the screen, and a
 * changed library connection runs the callback given at construction.
 */
#include "app/screens/settings/settings_context.h"

#include <QWidget>

#include "app/state/access_tokens_controller.h"
#include "app/state/client_connection.h"
#include "app/state/library_list_controller.h"
#include "app/state/notice.h"
#include "app/state/server_info_controller.h"
#include "app/util/app_info.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/root_navigator.h"

SettingsContext::SettingsContext(CorvelClient* client, SyncEngine* engine, std::function<void()> onConfigChanged,
                                 QWidget* screen)
    : QObject(screen), _engine(engine), _onConfigChanged(std::move(onConfigChanged)),
      _screen(screen), _tokens(new AccessTokensController(client, this)),
      _server(new ServerInfoController(client, this)), _libraries(new LibraryListController(client, engine, this)),
      _connection(new ClientConnection(client, this)) {
  connect(_libraries, &LibraryListController::busyChanged, this, &SettingsContext::setLibraryBusy);
  connect(_libraries, &LibraryListController::connectionChanged, this, [this] { configChanged(); });
  connect(_libraries, &LibraryListController::notice, this, &SettingsContext::showSnack);
  connect(_server, &ServerInfoController::changed, this, &SettingsContext::tell);
  connect(_server, &ServerInfoController::notice, this, &SettingsContext::showSnack);
  connect(_tokens, &AccessTokensController::notice, this, &SettingsContext::showSnack);
  connect(_connection, &ClientConnection::saved, this, &SettingsContext::connectionSaved);
}

CorvelClient* SettingsContext::client() const { return _connection->client(); }

bool SettingsContext::configured() const { return _connection->configured(); }

QString SettingsContext::cloudDomain() const { return _connection->cloudDomain(); }

QString SettingsContext::baseUrl() const { return _connection->baseUrl(); }

SettingsContext::~SettingsContext() = default;

void SettingsContext::configChanged() const {
  // The callback may be empty; a change is then told to nobody.
  if (_onConfigChanged) _onConfigChanged();
}

void SettingsContext::showSnack(const QString& text) const {
  // `_screen` turns null by itself once the screen is destroyed, so a late notice ends here.
  if (!_screen) return;
  if (NoticeArea* area = NoticeArea::of(_screen)) area->showNotice(Notice::plain(text));
}

void SettingsContext::push(QWidget* page) const {
  // Without a screen there is nothing to search from, so the root navigator takes the page.
  RootNavigator* nav = _screen ? RootNavigator::of(_screen) : RootNavigator::root();
  if (!nav) {
    // The caller has given the page away, so with no navigator to take it over it would leak. A
    // caller must therefore not count on the page still existing after push().
    delete page;
    return;
  }
  nav->push(page);
}

void SettingsContext::tell() { emit changed(); }

QString SettingsContext::daemonVersion() const { return _server->daemonVersion(); }
bool SettingsContext::hasInbox() const { return _server->hasInbox(); }
QString SettingsContext::inboxAddress() const { return _server->inboxAddress(); }
void SettingsContext::setInboxAddress(const QString& address) { _server->setInboxAddress(address); }
std::optional<bool> SettingsContext::managed() const { return _server->managed(); }
QString SettingsContext::account() const { return _server->account(); }

void SettingsContext::setLibraryBusy(bool busy) {
  // A repeated value tells nobody, so the sections refresh only when the state really flips.
  if (_libraryBusy == busy) return;
  _libraryBusy = busy;
  tell();
}

void SettingsContext::loadVersion() {
  const QString version = AppInfo::version();
  const QString build = AppInfo::build();
  // No version gives "" even when a build is known; "1.2.3" alone gives "v1.2.3", and with build
  // "45" it gives "v1.2.3 (45)".
  _appVersion = version.isEmpty()  ? QString()
                : build.isEmpty() ? QStringLiteral("v") + version
                                  : QStringLiteral("v%1 (%2)").arg(version, build);
  tell();
}

void SettingsContext::loadTokens() { loadTokens({}); }

void SettingsContext::loadTokens(std::function<void()> done) { _tokens->load(std::move(done)); }

void SettingsContext::loadDaemonVersion() { _server->loadDaemonVersion(); }

void SettingsContext::loadEmail() { _server->loadEmail(); }

void SettingsContext::loadHostingInfo() { _server->loadHostingInfo(); }

void SettingsContext::loadAll() {
  loadVersion();
  // The app's own version is shown without a server; everything below needs one.
  if (!configured()) return;
  loadTokens();
  loadDaemonVersion();
  loadEmail();
  loadHostingInfo();
}
