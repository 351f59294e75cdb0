/*
 * Caches what the server reports about itself and emits changed() after each update so that a view
 * can read the getters again. The load methods do not depend on one another and can be called in
 * any order. loadEmail(), setInboxAddress() and regenerateInbox() share the inbox fields, where
 * _hasInbox, not the text, decides whether there is an address to show.
 */
#include "app/state/server_info_controller.h"

#include "app/api/corvel_client.h"
#include "app/util/futures.h"

ServerInfoController::ServerInfoController(CorvelClient* client, QObject* parent) : QObject(parent), _client(client) {}

bool ServerInfoController::configured() const { return _client && _client->isConfigured(); }

// Stores the text untrimmed, unlike loadEmail(); an empty one turns _hasInbox off.
void ServerInfoController::setInboxAddress(const QString& address) {
  _inboxAddress = address;
  _hasInbox = !address.isEmpty();
  emit changed();
}

// Needs a client but not a configured one; a missing version becomes an empty string.
void ServerInfoController::loadDaemonVersion() {
  if (!_client) return;
  Futures::then(_client->daemonVersion(), this, [this](const std::optional<QString>& version) {
    _daemonVersion = version.value_or(QString());
    emit changed();
  });
}

void ServerInfoController::loadEmail() {
  if (!configured()) return;
  Futures::onFailed(Futures::then(_client->inboxAddress(), this,
                                  [this](const std::optional<QString>& address) {
                                    // An answer that is not a text leaves the address shown last, and no
                                    // inbox.
                                    if (!address) {
                                      _hasInbox = false;
                                    } else {
                                      _inboxAddress = address->trimmed();
                                      _hasInbox = !_inboxAddress.isEmpty();
                                    }
                                    emit changed();
                                  }),
                    this, [this](const std::exception&) {
                      // The last address text is kept on failure, so readers must go by
                      // hasInbox().
                      _hasInbox = false;
                      emit changed();
                    });
}

void ServerInfoController::loadHostingInfo() {
  if (!configured()) return;
  Futures::then(_client->hostingSummary(), this, [this](const HostingInfo& info) {
    _managed = info.managed;
    _account = info.account;
    emit changed();
  });
}

void ServerInfoController::regenerateInbox() {
  // One request at a time: a call while another is pending returns without a signal.
  if (_regenerating || !_client) return;
  _regenerating = true;
  emit changed();
  Futures::onFailed(Futures::then(_client->regenerateInboxAddress(), this,
                                  [this](const QString& address) {
                                    // This emits changed() while _regenerating is still true; the
                                    // flag falls after the notice, and the changed() below reports
                                    // that.
                                    if (!address.isEmpty()) setInboxAddress(address);
                                    emit notice(QStringLiteral("New inbox address generated."));
                                    _regenerating = false;
                                    emit changed();
                                  }),
                    this, [this](const std::exception&) {
                      emit notice(QStringLiteral("Could not regenerate the address."));
                      _regenerating = false;
                      emit changed();
                    });
}
