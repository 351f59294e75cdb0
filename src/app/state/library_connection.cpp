/*
 * Saves a connection and then records its library, joined into one future by a hand-made promise.
 * Both steps run with the client as their context, so the caller may go away in between.
 */
#include "app/state/library_connection.h"

#include <QPromise>
#include <memory>
#include <optional>

#include "app/api/corvel_client.h"
#include "app/services/libraries.h"
#include "app/util/futures.h"

namespace LibraryConnection {

QFuture<void> connect(CorvelClient* client, const QString& baseUrl, const QString& token,
                      const QString& label, std::function<void()> onConfigChanged) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> result = promise->future();
  // Called only from inside a catch block, since std::current_exception() has to find the failure
  // being handled.
  auto fail = [promise] {
    promise->setException(std::current_exception());
    promise->finish();
  };
  Futures::then(client->saveConfig(baseUrl, token), client, [=](QFuture<void> saved) {
    try {
      Futures::value(saved);
    } catch (...) {
      fail();
      return;
    }
    // A blank label is passed as absent, while " Home " is passed as "Home".
    const std::optional<QString> name =
        label.trimmed().isEmpty() ? std::nullopt : std::optional(label.trimmed());
    Futures::then(Libraries::upsert(baseUrl, token, name), client, [=](QFuture<void> recorded) {
      // The connection is saved either way: the home reloads onto it.
      if (onConfigChanged) onConfigChanged();
      try {
        Futures::value(recorded);
      } catch (...) {
        fail();
        return;
      }
      promise->finish();
    });
  });
  return result;
}

}  // namespace LibraryConnection
