/*
 * Mints a write token on the server, wraps it in a pairing link and renders that link as a QR
 * code. mint first lists the existing tokens, then creates the new one, and records what
 * identifies it before checking whether the answer can be used. The destructor passes that record
 * to revokeIfUnused unless keep was called. The requests have the client as context and reach the
 * controller through a guarded pointer, so a late answer can still be cleaned up.
 */
#include "app/state/pairing_code_controller.h"

#include <QPointer>
#include <memory>
#include <optional>

#include "app/api/corvel_client.h"
#include "app/util/app_links.h"
#include "app/util/futures.h"
#include "app/util/qr_code.h"

namespace {

// Shown both when the create request fails and when its answer carries a token that is not text.
const QString kCannotMint = QStringLiteral(
    "This device's token can't create a pairing code. Connect with a full-access token to share access.");

// Revokes the minted token unless the server lists it as used. Runs on the client, so it
// finishes after the controller went; failures leave the token to the settings' token list.
void revokeIfUnused(CorvelClient* client, const QString& knownId, const QSet<QString>& idsBefore, bool knowIdsBefore) {
  // With neither an id nor the earlier list, the new token can't be told from an older one with
  // the same label, so nothing is revoked.
  if (!client || (knownId.isEmpty() && !knowIdsBefore)) return;
  QPointer<CorvelClient> c(client);
  Futures::onFailed(Futures::then(client->listTokens(), client,
                                  [c, knownId, idsBefore](const QList<Token>& tokens) {
                                    for (const Token& entry : tokens) {
                                      const QString id = entry.id.trimmed();
                                      if (id.isEmpty()) continue;
                                      // A known id decides alone. Otherwise the token must be new
                                      // and carry the label: with a and b listed before and a, b
                                      // and c now, c matches if it is labelled "Paired device".
                                      const bool mine =
                                          knownId.isEmpty()
                                              ? !idsBefore.contains(id) &&
                                                    entry.label ==
                                                        QLatin1String(PairingCodeController::kTokenLabel)
                                              : id == knownId;
                                      if (!mine) continue;
                                      if (!entry.used && c) Futures::onFailed(c->revokeToken(id), c, [] {});
                                      // The search ends at the first match, used or not, so one
                                      // call revokes at most one token.
                                      return;
                                    }
                                  }),
                    client, [] {});
}

}  // namespace

PairingCodeController::PairingCodeController(CorvelClient* client, QObject* parent)
    : QObject(parent), _client(client) {}

PairingCodeController::~PairingCodeController() {
  // After a failed create request nothing was minted, so there is nothing to look up.
  if (_minted && !_kept) revokeIfUnused(_client, _tokenId, _idsBefore, _knowIdsBefore);
}

void PairingCodeController::mint() {
  const QString baseUrl = _client ? _client->baseUrl() : QString();
  if (baseUrl.isEmpty()) {
    emit failed(QStringLiteral("Connect this device to your daemon first."));
    return;
  }
  // The ids there before, to tell the new token apart when the answer names no id.
  auto before = std::make_shared<std::optional<QSet<QString>>>();
  QPointer<PairingCodeController> self(this);
  CorvelClient* client = _client;
  auto create = [self, client, before, baseUrl] {
    // Checked before the request goes out, so a controller deleted during the listing leaves no
    // token to revoke.
    if (!self) return;
    Futures::onFailed(
        Futures::then(client->createToken(QString::fromLatin1(kTokenLabel), QStringLiteral("write")), client,
                      [self, client, before, baseUrl](const NewToken& answer) {
                        const QString id = answer.id.trimmed();
                        if (!self) {
                          // Nobody can have used a token made for a controller that went.
                          revokeIfUnused(client, id, before->value_or(QSet<QString>()), before->has_value());
                          return;
                        }
                        // Recorded ahead of the checks below: a token whose answer turns out
                        // unusable, or whose QR code can't be rendered, exists on the server all
                        // the same and is still revoked by the destructor.
                        self->_minted = true;
                        self->_tokenId = id;
                        self->_knowIdsBefore = before->has_value();
                        self->_idsBefore = before->value_or(QSet<QString>());
                        if (answer.tokenNotText) {
                          emit self->failed(kCannotMint);
                          return;
                        }
                        const QString token = answer.token.trimmed();
                        if (token.isEmpty()) {
                          emit self->failed(QStringLiteral("The daemon did not return a token."));
                          return;
                        }
                        PairingCode code{baseUrl, buildPairLink(baseUrl, token), {}};
                        const std::optional<QByteArray> png = encodeQrPng(code.link);
                        if (!png) {
                          emit self->failed(QStringLiteral("Could not render the QR code."));
                          return;
                        }
                        code.png = *png;
                        emit self->ready(code);
                      }),
        client, [self](const std::exception&) {
          if (self) emit self->failed(kCannotMint);
        });
  };
  // The listing merely helps to identify the token later, so its failure does not stop the
  // minting; create then runs with the earlier ids unknown.
  Futures::onFailed(Futures::then(client->listTokens(), client,
                                  [before, create](const QList<Token>& tokens) {
                                    QSet<QString> ids;
                                    for (const Token& entry : tokens)
                                      if (const QString id = entry.id.trimmed(); !id.isEmpty())
                                        ids.insert(id);
                                    *before = ids;
                                    create();
                                  }),
                    client, [create](const std::exception&) { create(); });
}
