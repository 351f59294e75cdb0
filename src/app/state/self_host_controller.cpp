/*
 * Reserves a host on the cloud service and then, once that answer is complete, fetches the install
 * script and publishes its SHA-256. reserve() drives the flow and readChecksum() is its second
 * step, so reserved() comes before checksumRead(). Results leave through signals; nothing is
 * stored beyond the client pointer.
 */
#include "app/state/self_host_controller.h"

#include <QCryptographicHash>

#include "app/api/api_exception.h"
#include "app/api/corvel_client.h"
#include "app/util/futures.h"

SelfHostController::SelfHostController(CorvelClient* client, QObject* parent)
    : QObject(parent), _client(client) {}

QString SelfHostController::installScriptUrl() const {
  return _client->cloud().baseUrl() + QStringLiteral("/install.sh");
}

void SelfHostController::reserve() {
  Futures::onFailed(
      Futures::then(_client->reserveSelfHost(), this,
                    [this](const SelfHostReservation& reservation) {
                      emit reserved(reservation);
                      if (reservation.complete()) readChecksum();
                    }),
      this, [this](const std::exception&) {
        // The bare throw recovers the concrete type behind the std::exception reference, so the
        // exception must still be in handling when this runs.
        try {
          throw;
        } catch (const ApiException& e) {
          // Status 429 gives the sign-up text, 500 the retry text, and 0 falls through to the
          // network text.
          emit failed(
              e.status() == 429
                  ? QStringLiteral("Too many sign-ups from your network right now. Try again in a bit.")
              : e.status() ? QStringLiteral("Could not reserve a host. Please try again.")
                           : QStringLiteral("Network error, please try again."));
        } catch (...) {
          emit failed(QStringLiteral("Network error, please try again."));
        }
      });
}

void SelfHostController::readChecksum() {
  Futures::onFailed(
      Futures::then(_client->cloudInstallScript(), this,
                    [this](const QByteArray& script) {
                      // toHex() yields 64 lower-case digits.
                      emit checksumRead(QString::fromLatin1(
                          QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex()));
                    }),
      this, [](const std::exception&) {
        // The commands then print the checksum for the user to compare.
      });
}
