/*
 * Claims a prepared library and connects the app to it in one chain of futures: the claim, a check
 * of its answer, LibraryConnection::connect(), then claimed(). A failure at one step skips the
 * rest and ends in the single handler at the bottom, which turns it into failed(). The steps use
 * the client as their context, not the controller.
 */
#include "app/state/cloud_claim_controller.h"

#include <QPointer>

#include "app/api/api_exception.h"
#include "app/api/corvel_client.h"
#include "app/state/library_connection.h"
#include "app/util/futures.h"
#include "app/util/server_address.h"

CloudClaimController::CloudClaimController(CorvelClient* client, std::function<void()> onConfigChanged,
                                           QObject* parent)
    : QObject(parent), _client(client), _onConfigChanged(std::move(onConfigChanged)) {}

QString CloudClaimController::cloudDomain() const { return _client ? _client->cloud().domain() : QString(); }

void CloudClaimController::claim(const QString& address, const QString& code, const QString& email) {
  // Copied out of the members because the steps below may run after this object is gone; only self
  // refers back to it, and it then reads as null. Unlike cloudDomain(), this call needs a client.
  CorvelClient* client = _client;
  auto onConfigChanged = _onConfigChanged;
  QPointer<CloudClaimController> self(this);
  Futures::onFailed(
      Futures::then(
          Futures::then(client->claimCloudConnection(address.trimmed(), code, email), client,
                        [client, onConfigChanged](const CloudConnection& answer) {
                          const QString url = answer.server.trimmed();
                          const QString token = answer.token.trimmed();
                          // Saved as the library's server: only an address the app can connect to,
                          // as with pairing links.
                          if (!ServerAddress::isWebAddress(url) || token.isEmpty())
                            throw ApiException(QStringLiteral(
                                "Claim succeeded but the server did not return a connection. Try Pair "
                                "with the link we sent, or "
                                "ask us to start handoff again."));
                          // connect() returns a future itself. unwrap() flattens the two, so
                          // claimed() waits for the connection to finish and a failure in it
                          // reaches the handler below.
                          return LibraryConnection::connect(client, url, token, answer.address.trimmed(),
                                                            onConfigChanged);
                        })
              .unwrap(),
          client,
          [self] {
            if (self) emit self->claimed();
          }),
      client, [self](const std::exception&) {
        if (!self) return;
        try {
          // Raises the current exception again to sort it by its real type. This works only while
          // an exception is being handled; otherwise a bare throw ends the program.
          throw;
        } catch (const ApiException& e) {
          emit self->failed(e.message());
        } catch (...) {
          emit self->failed(QStringLiteral("Could not claim. Check the code and try again."));
        }
      });
}
