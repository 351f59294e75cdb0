/*
 * Runs a cover's text search on the device and on the server side by side and merges the two id
 * lists with coverSearchResult. The local search is started first, then the server is asked; the
 * continuations wait for the server's ids and then for the local ones.
 */
#include "app/state/run_cover_search.h"

#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>

#include "app/api/corvel_client.h"
#include "app/data/local_store.h"
#include "app/util/futures.h"

namespace {

using ServerIds = std::optional<QStringList>;

QStringList idsOf(const QList<Note>& notes) {
  QStringList ids;
  ids.reserve(notes.size());
  for (const Note& note : notes) ids.append(note.id);
  return ids;
}

// The worker's ids; its failure as the store threw it (the thread pool wraps it).
QStringList localIdsOf(QFuture<QStringList>& found) {
  try {
    return Futures::value(found);
  } catch (const QUnhandledException& wrapped) {
    // Rethrows the store's own exception, so callers can catch it by its type.
    if (wrapped.exception()) std::rethrow_exception(wrapped.exception());
    throw;
  }
}

QFuture<ServerIds> serverIds(CorvelClient* client, const QString& query) {
  // An empty optional means no server answer, as distinct from an answer with no hits.
  if (!client || !client->isConfigured()) return Futures::ready(ServerIds());
  QFuture<ServerIds> asked = Futures::guard<ServerIds>([&] {
    return client->searchNotes(query).then([](QFuture<QList<Note>> f) { return ServerIds(idsOf(Futures::value(f))); });
  });
  return ReadyFutures::recover(std::move(asked), [] { return ServerIds(); });
}

}  // namespace

QFuture<CoverSearchResult> runCoverSearch(CorvelClient* client, const QString& query, const LocalStore& store) {
  const QString trimmed = query.trimmed();
  if (trimmed.isEmpty()) return Futures::ready(CoverSearchResult());
  // Copied before the worker starts, so that the worker never touches the caller's store.
  const QString path = store.filePath();
  QFuture<QStringList> local = QtConcurrent::run([path, trimmed] {
    const std::unique_ptr<LocalStore> reader = LocalStore::openConnection(path, LocalStore::Access::read);
    return idsOf(reader->searchNoteSummaries(trimmed));
  });
  return serverIds(client, trimmed)
      .then([local](QFuture<ServerIds> server) mutable {
        const ServerIds ids = Futures::value(server);
        return local.then([ids](QFuture<QStringList> found) { return coverSearchResult(localIdsOf(found), ids); });
      })
      .unwrap();
}
