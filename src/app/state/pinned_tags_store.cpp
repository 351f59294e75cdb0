#include "app/state/pinned_tags_store.h"

#include <QSet>

#include "app/api/corvel_client.h"
#include "app/util/futures.h"
#include "platform/key_value_store.h"

namespace {

const QString kKey = QStringLiteral("corvel.pinnedTags");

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
  if (!client.isConfigured()) return QtFuture::makeReadyFuture();
  return Futures::onFailed(client.setCanopy(next), this, [] {});
}

QFuture<void> PinnedTagsStore::syncFromServer(CorvelClient& client) {
  if (!client.isConfigured()) return QtFuture::makeReadyFuture();
  const quint64 startedAt = _localChanges;
  // Read through the request core: getCanopy turns a "tags" that is not a list into an
  // empty list, which would unpin everything.
  return Futures::onFailed(Futures::then(client.send("GET", QStringLiteral("/api/canopy")), this,
                                         [this, startedAt](const Json& answer) {
                                           if (startedAt != _localChanges || !answer.is_object()) return;
                                           const auto tags = answer.find("tags");
                                           if (tags == answer.end() || !tags->is_array()) return;
                                           QStringList fetched;
                                           for (const Json& t : *tags)
                                             if (t.is_string())
                                               fetched.append(QString::fromStdString(t.get<std::string>()));
                                           fetched = uniqueInOrder(fetched);
                                           if (QSet<QString>(fetched.begin(), fetched.end()) !=
                                               QSet<QString>(value().begin(), value().end()))
                                             publish(fetched);
                                           cache(fetched);
                                         }),
                           this, [] {});
}
