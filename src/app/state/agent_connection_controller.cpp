/*
 * Drives the pairing of agents: pending requests that are approved or denied, and one-time connect
 * links that are minted, listed and revoked. Server calls go through the client, and their results
 * update the lists, followed by changed. Minting and approving wait for the server and report
 * through notice; denying and revoking drop the entry at once and ignore a failed call.
 */
#include "app/state/agent_connection_controller.h"

#include <QPointer>

#include "app/api/api_exception.h"
#include "app/api/corvel_client.h"
#include "app/api/unauthorized.h"
#include "app/util/futures.h"

AgentConnectionController::AgentConnectionController(CorvelClient* client, QObject* parent)
    : QObject(parent), _client(client) {}

QString AgentConnectionController::baseUrl() const { return _client ? _client->baseUrl() : QString(); }

void AgentConnectionController::loadPending() {
  if (!_client) return;
  Futures::onFailed(Futures::then(_client->listPendingAgents(), this,
                                  [this](const QList<PendingAgent>& list) {
                                    // An unchanged list stops here, so repeated reads don't signal
                                    // changed for nothing; a failed read keeps the last list.
                                    if (list == _pending) return;
                                    _pending = list;
                                    emit changed();
                                  }),
                    this, [] {});
}

void AgentConnectionController::loadCodes() {
  if (!_client) return;
  Futures::onFailed(Futures::then(_client->listConnectCodes(), this,
                                  [this](const QList<AgentLink>& list) {
                                    _links.clear();
                                    // Claimed links are left out: of three codes with one claimed,
                                    // two are kept.
                                    for (const AgentLink& link : list)
                                      if (!link.claimed) _links.append(link);
                                    emit changed();
                                  }),
                    this, [] {});
}

void AgentConnectionController::mintEnded(const QString& message) {
  // Cleared before the signals, so a listener that reacts to them can already mint again.
  _minting = false;
  emit changed();
  emit notice(message);
}

void AgentConnectionController::mintLink() {
  if (!_client || _minting) return;
  _minting = true;
  emit changed();
  QPointer<AgentConnectionController> self(this);
  CorvelClient* client = _client;
  // The handlers nest from narrow to broad: Unauthorized innermost, then ApiException, then
  // anything else. A failure thus reaches mintEnded with the text that fits it best, and the
  // minting flag is released.
  Futures::onFailed(
      Futures::onFailed(
          Futures::onFailed(Futures::then(client->createConnectCode(), client,
                                          [self, client](const AgentLink& link) {
                                            // With the client as context this runs even after the
                                            // controller has gone; the code is then revoked, since
                                            // nobody is left to receive the link.
                                            if (!self) {
                                              if (!link.id.isEmpty())
                                                client->revokeConnectCode(link.id).onFailed([] {});
                                              return;
                                            }
                                            self->_lastLink = link;
                                            self->_minting = false;
                                            // Sent before the notice, whose text already speaks of
                                            // a copied link; nothing is copied here.
                                            emit self->linkMinted(link);
                                            emit self->changed();
                                            self->loadCodes();
                                            emit self->notice(QStringLiteral(
                                                "One-time link copied. It expires in 1 hour."));
                                          }),
                            this,
                            [this](const Unauthorized&) {
                              mintEnded(QStringLiteral(
                                  "This device is not signed in. Settings → Hosting & Sync → Pair "
                                  "another, then paste a pairing link."));
                            }),
          this,
          [this](const ApiException& e) {
            mintEnded(e.status() == 403 ? QStringLiteral("This connection cannot create agent links. Pair "
                                                         "again with a full-access device.")
                                        : e.message());
          }),
      this, [this] { mintEnded(QStringLiteral("Could not create a link. Try pairing this device again.")); });
}

void AgentConnectionController::revokeLink(const QString& id) {
  if (_client) _client->revokeConnectCode(id).onFailed([] {});
  // Dropped without waiting for the server; if the call failed, a later loadCodes can list the
  // link again.
  _links.removeIf([&id](const AgentLink& link) { return link.id == id; });
  if (_lastLink && _lastLink->id == id) _lastLink.reset();
  emit changed();
}

void AgentConnectionController::approve(const QString& id) {
  // The guard is per id: a second approval of the same agent is ignored while the first runs, but
  // different agents can be approved side by side.
  if (!_client || _approving.contains(id)) return;
  _approving.insert(id);
  emit changed();
  auto done = [this, id](const QString& message) {
    _approving.remove(id);
    emit changed();
    emit notice(message);
  };
  Futures::onFailed(
      Futures::onFailed(
          Futures::onFailed(Futures::then(_client->approveAgent(id), this,
                                          [this, id, done] {
                                            // Removed before done signals changed, so listeners
                                            // see the agent leave both sets at once. On failure it
                                            // stays pending and can be approved again.
                                            _pending.removeIf(
                                                [&id](const PendingAgent& p) { return p.id == id; });
                                            done(QStringLiteral("Approved — the agent is connecting."));
                                          }),
                            this,
                            [done](const Unauthorized&) {
                              done(
                                  QStringLiteral("This device is not signed in. Pair again from Settings → "
                                                 "Hosting & Sync → Pair another."));
                            }),
          this, [done](const ApiException& e) { done(e.message()); }),
      this, [done] { done(QStringLiteral("Could not approve. Try pairing this device again.")); });
}

void AgentConnectionController::deny(const QString& id) {
  // Taken out locally first, even without a client; if the denial fails, a later loadPending can
  // bring the agent back.
  _pending.removeIf([&id](const PendingAgent& p) { return p.id == id; });
  emit changed();
  if (_client) _client->denyAgent(id).onFailed([] {});
}
