/*
 * Asks the server two questions in a row, the note's shares and then the site's name, and ends in
 * a single startCollab call to the page. Each answer arrives later in a continuation, so what held
 * at the start is checked again before the next step. Nothing is stored between calls: the note's
 * id and the caller's stillWanted travel inside the lambdas.
 */
#include "app/state/live_collaboration.h"

#include <QFuture>

#include "app/api/corvel_client.h"
#include "app/models/share_state.h"
#include "app/services/editor_page_bridge.h"
#include "app/util/futures.h"

LiveCollaboration::LiveCollaboration(CorvelClient* client, EditorPageBridge* bridge, QObject* parent)
    : QObject(parent), _client(client), _bridge(bridge) {}

void LiveCollaboration::maybeJoin(const QString& noteId, std::function<bool()> stillWanted) {
  if (!_client || !_client->isConfigured() || noteId.isEmpty()) return;
  QPointer<LiveCollaboration> self(this);
  Futures::onFailed(
      Futures::then(_client->listShares(noteId), this,
                    [self, noteId, stillWanted](const ShareState& shares) {
                      if (!self || !shares.sharingEnabled || !shares.byPermission(QStringLiteral("edit")))
                        return;
                      if (!stillWanted()) return;
                      self->ownerDisplayName([self, noteId, stillWanted](const QString& owner) {
                        // Fetching the name was a second wait, in which the editor may have moved
                        // on or the client gone; without this check the page could join a note it
                        // no longer shows.
                        if (!self || !self->_client || !stillWanted()) return;
                        // The token goes to the page alone, as an argument: never into a URL or a log line.
                        self->_bridge->callPage(
                            QStringLiteral("startCollab"),
                            {self->_client->baseUrl(), noteId, self->_client->token(), owner});
                      });
                    }),
      this, [] {});
}

void LiveCollaboration::ownerDisplayName(std::function<void(const QString& name)> done) {
  const QString fallback = QStringLiteral("Me");
  if (!_client) return done(fallback);
  Futures::onFailed(Futures::then(_client->getSite(), this,
                                  [done, fallback](const Json& site) {
                                    QString name;
                                    // A name of "  Ana " gives "Ana"; a missing, non-text or blank
                                    // one gives the fallback, as does a failed request.
                                    if (site.is_object() && site.contains("name") && site["name"].is_string())
                                      name =
                                          QString::fromStdString(site["name"].get<std::string>()).trimmed();
                                    done(name.isEmpty() ? fallback : name);
                                  }),
                    this, [done, fallback] { done(fallback); });
}
