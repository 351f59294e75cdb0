/*
 * Reads, revokes and creates access tokens through the client and publishes the outcome as two
 * capped lists. A finished read, good or failed, goes through setList, which swaps the lists,
 * moves the serial and signals changed. Revoking and creating don't edit the lists themselves: on
 * success they call load, so what is shown comes from the server's answer.
 */
#include "app/state/access_tokens_controller.h"

#include <QPointer>

#include "app/api/corvel_client.h"
#include "app/util/futures.h"

AccessTokensController::AccessTokensController(CorvelClient* client, QObject* parent)
    : QObject(parent), _client(client) {}

TokenLists AccessTokensController::split(const QList<Token>& tokens) {
  TokenLists out;
  for (const Token& token : tokens) {
    const bool device = token.isDevice();
    QList<Token>& shown = device ? out.devices : out.agents;
    // Counted before the cap is checked, so the totals stay true: 250 devices give deviceCount 250
    // with the first 200 kept in devices.
    ++(device ? out.deviceCount : out.agentCount);
    if (shown.size() < kMaxShown) shown.append(token);
  }
  return out;
}

void AccessTokensController::setList(TokenLists lists) {
  _lists = std::move(lists);
  ++_serial;
  _loading = false;
  emit changed();
}

void AccessTokensController::load(std::function<void()> done) {
  if (!_client || !_client->isConfigured()) {
    if (done) done();
    return;
  }
  _loading = true;
  emit changed();
  Futures::onFailed(Futures::then(_client->listTokens().then([](const QList<Token>& tokens) {
                      return split(tokens);
                    }),  // still off the GUI thread
                                  this,
                                  [this, done](const TokenLists& lists) {
                                    setList(lists);
                                    if (done) done();
                                  }),
                    this, [this, done](const std::exception&) {
                      // A failed read still moves the serial and clears the loading state, with
                      // empty lists.
                      setList(TokenLists());
                      if (done) done();
                    });
}

void AccessTokensController::revoke(const QString& id) {
  if (!_client) return;
  Futures::onFailed(Futures::then(_client->revokeToken(id), this, [this] { load(); }), this,
                    [this] { emit notice(QStringLiteral("Could not revoke the token.")); });
}

void AccessTokensController::create(const QString& label, const QString& scope, QObject* owner,
                                    std::function<void(const NewToken&)> show) {
  if (!_client) return;
  QPointer<AccessTokensController> self(this);
  QPointer<QObject> shownTo(owner);
  const QString base = _client->baseUrl();
  // The client, not this controller, is the context, so the answer is still handled after the
  // controller has gone and the new token can be revoked.
  Futures::onFailed(Futures::then(_client->createToken(label, scope), _client,
                                  [self, shownTo, base, show](const NewToken& made) {
                                    if (!self || !shownTo) {
                                      // A key nobody holds must not stay valid.
                                      if (!made.token.isEmpty()) CorvelClient::revokeSelfAt(base, made.token);
                                      return;
                                    }
                                    // The owner is checked again inside, since it may go while the
                                    // list is being read.
                                    self->load([shownTo, show, made] {
                                      if (shownTo) show(made);
                                    });
                                  }),
                    this, [this] { emit notice(QStringLiteral("Could not create the token.")); });
}
