/*
 * Connects the device to a server through LibraryConnection and reports the outcome as a signal.
 * Any standard exception becomes failed() without its reason.
 */
#include "app/state/paired_connection_controller.h"

#include <QPointer>

#include "app/api/corvel_client.h"
#include "app/state/library_connection.h"
#include "app/util/futures.h"

PairedConnectionController::PairedConnectionController(CorvelClient* client,
                                                       std::function<void()> onConfigChanged, QObject* parent)
    : QObject(parent), _client(client), _onConfigChanged(std::move(onConfigChanged)) {}

bool PairedConnectionController::configured() const { return _client && _client->isConfigured(); }

void PairedConnectionController::connectTo(const QString& host, const QString& token) {
  // Both handlers have the client as context, so they can outlive this controller; the guarded
  // pointer is what keeps them from emitting on a deleted object.
  QPointer<PairedConnectionController> self(this);
  Futures::onFailed(
      Futures::then(LibraryConnection::connect(_client, host, token, QString(), _onConfigChanged), _client,
                    [self] {
                      if (self) emit self->connected();
                    }),
      _client, [self](const std::exception&) {
        if (self) emit self->failed();
      });
}
