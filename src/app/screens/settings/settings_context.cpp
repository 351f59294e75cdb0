#include "app/screens/settings/settings_context.h"

#include <QWidget>

#include "app/api/corvel_client.h"
#include "app/state/access_tokens_controller.h"
#include "app/state/notice.h"
#include "app/util/app_info.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/root_navigator.h"

SettingsContext::SettingsContext(CorvelClient* client, SyncEngine* engine, std::function<void()> onConfigChanged,
                                 QWidget* screen)
    : QObject(screen), _client(client), _engine(engine), _onConfigChanged(std::move(onConfigChanged)),
      _screen(screen), _tokens(new AccessTokensController(client, this)) {
  connect(_tokens, &AccessTokensController::notice, this, &SettingsContext::showSnack);
  if (client) connect(client, &CorvelClient::configSaved, this, &SettingsContext::connectionSaved);
}

bool SettingsContext::configured() const { return _client && _client->isConfigured(); }

QString SettingsContext::cloudDomain() const { return _client ? _client->cloud().domain() : QString(); }

QString SettingsContext::baseUrl() const { return _client ? _client->baseUrl() : QString(); }

SettingsContext::~SettingsContext() = default;

void SettingsContext::configChanged() const {
  if (_onConfigChanged) _onConfigChanged();
}

void SettingsContext::showSnack(const QString& text) const {
  if (!_screen) return;
  if (NoticeArea* area = NoticeArea::of(_screen)) area->showNotice(Notice::plain(text));
}

void SettingsContext::push(QWidget* page) const {
  RootNavigator* nav = _screen ? RootNavigator::of(_screen) : RootNavigator::root();
  if (!nav) {
    delete page;
    return;
  }
  nav->push(page);
}

void SettingsContext::tell() { emit changed(); }

void SettingsContext::setInboxAddress(const QString& address) {
  _inboxAddress = address;
  _hasInbox = !address.isEmpty();
  tell();
}

void SettingsContext::setLibraryBusy(bool busy) {
  if (_libraryBusy == busy) return;
  _libraryBusy = busy;
  tell();
}

void SettingsContext::loadVersion() {
  const QString version = AppInfo::version();
  const QString build = AppInfo::build();
  _appVersion = version.isEmpty()  ? QString()
                : build.isEmpty() ? QStringLiteral("v") + version
                                  : QStringLiteral("v%1 (%2)").arg(version, build);
  tell();
}

void SettingsContext::loadTokens() { loadTokens({}); }

void SettingsContext::loadTokens(std::function<void()> done) { _tokens->load(std::move(done)); }

void SettingsContext::loadDaemonVersion() {
  if (!_client) return;
  _client->daemonVersion().then(this, [this](const std::optional<QString>& version) {
    _daemonVersion = version.value_or(QString());
    tell();
  });
}

void SettingsContext::loadEmail() {
  if (!_client || !_client->isConfigured()) return;
  _client->getEmailAddress()
      .then(this,
            [this](const Json& answer) {
              // Absent is an empty address; anything but text is no answer at all.
              const Json* address = answer.is_object() && answer.contains("address") ? &answer["address"] : nullptr;
              if (address && !address->is_string()) {
                _hasInbox = false;
              } else {
                _inboxAddress = address ? QString::fromStdString(address->get<std::string>()).trimmed() : QString();
                _hasInbox = !_inboxAddress.isEmpty();
              }
              tell();
            })
      .onFailed(this, [this](const std::exception&) {
        _hasInbox = false;
        tell();
      });
}

void SettingsContext::loadHostingInfo() {
  if (!_client || !_client->isConfigured()) return;
  _client->hostingInfo().then(this, [this](const Json& info) {
    if (!info.is_object() || !info.contains("managed")) {
      _managed.reset();
    } else {
      const Json& managed = info["managed"];
      _managed = managed.is_boolean() && managed.get<bool>();
    }
    _account = ApiJson::stringMember(info, "account").trimmed();
    tell();
  });
}

void SettingsContext::loadAll() {
  loadVersion();
  if (!_client || !_client->isConfigured()) return;
  loadTokens();
  loadDaemonVersion();
  loadEmail();
  loadHostingInfo();
}
