#include "app/state/server_info_controller.h"

#include "app/api/corvel_client.h"

ServerInfoController::ServerInfoController(CorvelClient* client, QObject* parent) : QObject(parent), _client(client) {}

bool ServerInfoController::configured() const { return _client && _client->isConfigured(); }

void ServerInfoController::setInboxAddress(const QString& address) {
  _inboxAddress = address;
  _hasInbox = !address.isEmpty();
  emit changed();
}

void ServerInfoController::loadDaemonVersion() {
  if (!_client) return;
  _client->daemonVersion().then(this, [this](const std::optional<QString>& version) {
    _daemonVersion = version.value_or(QString());
    emit changed();
  });
}

void ServerInfoController::loadEmail() {
  if (!configured()) return;
  _client->inboxAddress()
      .then(this,
            [this](const std::optional<QString>& address) {
              // An answer that is not a text leaves the address shown last, and no inbox.
              if (!address) {
                _hasInbox = false;
              } else {
                _inboxAddress = address->trimmed();
                _hasInbox = !_inboxAddress.isEmpty();
              }
              emit changed();
            })
      .onFailed(this, [this](const std::exception&) {
        _hasInbox = false;
        emit changed();
      });
}

void ServerInfoController::loadHostingInfo() {
  if (!configured()) return;
  _client->hostingSummary().then(this, [this](const HostingInfo& info) {
    _managed = info.managed;
    _account = info.account;
    emit changed();
  });
}

void ServerInfoController::regenerateInbox() {
  if (_regenerating || !_client) return;
  _regenerating = true;
  emit changed();
  _client->regenerateInboxAddress()
      .then(this,
            [this](const QString& address) {
              if (!address.isEmpty()) setInboxAddress(address);
              emit notice(QStringLiteral("New inbox address generated."));
              _regenerating = false;
              emit changed();
            })
      .onFailed(this, [this](const std::exception&) {
        emit notice(QStringLiteral("Could not regenerate the address."));
        _regenerating = false;
        emit changed();
      });
}
