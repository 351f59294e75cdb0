#include "app/state/pinned_tags_store.h"

#include <QSet>

#include <QPointer>

#include "app/api/corvel_client.h"
#include "app/services/corvel_library.h"
#include "app/util/futures.h"
#include "platform/key_value_store.h"

namespace {

const QString kKey = QStringLiteral("corvel.pinnedTags");
// The library (by server id) whose server's pins the cached set follows; absent or empty
// while the set holds pins made with no server connected.
const QString kFollowsKey = QStringLiteral("corvel.pinnedTagsFollow");

QStringList uniqueInOrder(const QStringList& paths) {
  QStringList out;
  QSet<QString> seen;
  for (const QString& p : paths) {
    if (seen.contains(p)) continue;
    seen.insert(p);
    out.append(p);
  }
  return out;
}

}  // namespace

PinnedTagsStore& PinnedTagsStore::instance() {
  static PinnedTagsStore store;
  return store;
}

PinnedTagsStore::PinnedTagsStore() : Observable<QStringList>(QStringList()) {}

KeyValueStore& PinnedTagsStore::store() { return _store ? *_store : KeyValueStore::instance(); }

void PinnedTagsStore::cache(const QStringList& paths) {
  store().setStringList(kKey, paths);
  store().sync();
}

void PinnedTagsStore::loadLocal() { loadLocal(KeyValueStore::instance()); }

void PinnedTagsStore::loadLocal(KeyValueStore& s) {
  _store = &s;
  publish(uniqueInOrder(s.getStringList(kKey).value_or(QStringList())));
}

QFuture<void> PinnedTagsStore::toggle(const QString& path, CorvelClient& client) {
  QStringList next = value();
  if (next.removeAll(path) == 0) next.append(path);
  ++_localChanges;
  publish(next);
  cache(next);
  if (!client.isConfigured()) {
    // A pin made with no server is the device's own: the next connection joins it.
    follow(QString());
    return QtFuture::makeReadyFuture();
  }
  return Futures::onFailed(client.setCanopy(next), this, [] {});
}

QString PinnedTagsStore::follows() { return store().getString(kFollowsKey).value_or(QString()); }

void PinnedTagsStore::follow(const QString& library) {
  if (follows() == library) return;
  store().setString(kFollowsKey, library);
  store().sync();
}

QFuture<void> PinnedTagsStore::syncFromServer(CorvelClient& client) {
  if (!client.isConfigured()) return QtFuture::makeReadyFuture();
  const quint64 startedAt = _localChanges;
  const QString library = CorvelLibrary::idFromHost(client.baseUrl());
  // The device's own pins meet a server for the first time; pins that follow another
  // library's server are that library's, and this library's server has its own.
  const bool first = follows().isEmpty();
  QPointer<CorvelClient> pusher(&client);
  // Read through the request core: getCanopy turns a "tags" that is not a list into an
  // empty list, which would unpin everything.
  QFuture<QFuture<void>> read = Futures::then(
      client.send("GET", QStringLiteral("/api/canopy")), this,
            [this, startedAt, first, library, pusher](const Json& answer) -> QFuture<void> {
              if (!answer.is_object()) return QtFuture::makeReadyFuture();
              const auto tags = answer.find("tags");
              if (tags == answer.end() || !tags->is_array()) return QtFuture::makeReadyFuture();
              QStringList fetched;
              for (const Json& t : *tags)
                if (t.is_string()) fetched.append(QString::fromStdString(t.get<std::string>()));
              fetched = uniqueInOrder(fetched);
              const QSet<QString> fetchedSet(fetched.begin(), fetched.end());
              if (first) {
                // Both sides' pins are kept, the device's first, and the server is given
                // the whole set. Until the server has it, every refresh joins them again.
                const QStringList merged = uniqueInOrder(value() + fetched);
                if (merged != value()) publish(merged);
                cache(merged);
                if (QSet<QString>(merged.begin(), merged.end()) == fetchedSet) {
                  follow(library);
                  return QtFuture::makeReadyFuture();
                }
                if (!pusher) return QtFuture::makeReadyFuture();
                return Futures::then(pusher->setCanopy(merged), this, [this, library] { follow(library); });
              }
              if (startedAt != _localChanges) return QtFuture::makeReadyFuture();
              if (fetchedSet != QSet<QString>(value().begin(), value().end())) publish(fetched);
              cache(fetched);
              follow(library);
              return QtFuture::makeReadyFuture();
            });
  return Futures::onFailed(read.unwrap(), this, [] {});
}
