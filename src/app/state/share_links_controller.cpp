/*
 * Runs the share requests for one note id, fixed at construction, and turns each outcome into a
 * plain value for the caller's callback. Server errors are caught here and become an empty
 * optional or false, so callers learn that a call failed but not why. Nothing is cached: the
 * caller keeps the state from load() and passes its sharing switch back to create().
 */
#include "app/state/share_links_controller.h"

#include "app/api/corvel_client.h"
#include "app/util/futures.h"

ShareLinksController::ShareLinksController(CorvelClient* client, QString noteId, QObject* parent)
    : QObject(parent), _client(client), _noteId(std::move(noteId)) {}

bool ShareLinksController::hasClient() const { return _client; }

void ShareLinksController::load(std::function<void(std::optional<ShareState>)> done) {
  if (!_client) return;
  Futures::then(_client->listShares(_noteId), this, [done](QFuture<ShareState> f) {
    std::optional<ShareState> state;
    try {
      state = Futures::value(f);
    } catch (...) {
    }
    done(std::move(state));
  });
}

void ShareLinksController::create(const QString& permission, bool sharingOn,
                                  std::function<void(std::optional<ShareLinkInfo>)> done) {
  if (!_client) return;
  QPointer<ShareLinksController> self(this);
  // Runs at once or after the switch request has answered, so the pointers are tested again
  // inside.
  auto makeLink = [self, permission, done] {
    if (!self || !self->_client) return;
    Futures::then(self->_client->createShare(self->_noteId, permission), self,
                  [done](QFuture<ShareLinkInfo> f) {
                    std::optional<ShareLinkInfo> link;
                    try {
                      link = Futures::value(f);
                    } catch (...) {
                    }
                    done(std::move(link));
                  });
  };
  // "view" with sharing off and "edit" with it on go straight to createShare(); "edit" with it off
  // turns the switch on first.
  if (permission != QLatin1String("edit") || sharingOn) return makeLink();
  Futures::then(_client->setSharingEnabled(true), this, [done, makeLink](QFuture<void> f) {
    try {
      Futures::value(f);
    } catch (...) {
      return done(std::nullopt);
    }
    makeLink();
  });
}

void ShareLinksController::revoke(const QString& shareId, std::function<void(bool)> done) {
  if (!_client) return;
  Futures::then(_client->revokeShare(shareId), this, [done](QFuture<void> f) {
    try {
      // There is no value to take; the call is made for the exception it throws on failure.
      Futures::value(f);
    } catch (...) {
      return done(false);
    }
    done(true);
  });
}
