#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include "app/util/observable.h"

class CorvelClient;
class KeyValueStore;

// The pinned tag paths (the "Canopy"): a set in insertion order whose paths compare
// exactly. Every change publishes a new list, so listeners always hear of it. Cached
// under "corvel.pinnedTags" and mirrored to the server.
class PinnedTagsStore : public Observable<QStringList> {
 public:
  static PinnedTagsStore& instance();

  // Reads the cache; later writes go to the same store.
  void loadLocal(KeyValueStore& store);
  void loadLocal();

  bool contains(const QString& path) const { return value().contains(path); }

  // Adds the path at the end, or removes it; then caches the set and, when a server
  // is connected, sends the whole list. The push's failure is dropped. The future
  // finishes when the push has answered.
  QFuture<void> toggle(const QString& path, CorvelClient& client);
  // Takes the server's list when it differs as a set, and caches the server's order
  // either way. An answer whose "tags" is not a list, like any failure, changes
  // nothing. An answer that started before a local toggle is dropped: the toggle's
  // push is newer, and the next refresh settles it.
  // Pins made with no server connected (or never yet refreshed from one) are joined
  // with the server's instead, and the joined set is pushed: a library's first
  // connection loses no pin. From the push's success on, the rule above.
  QFuture<void> syncFromServer(CorvelClient& client);

 private:
  PinnedTagsStore();
  KeyValueStore& store();
  void cache(const QStringList& paths);
  QString follows();
  void follow(const QString& library);

  KeyValueStore* _store = nullptr;
  quint64 _localChanges = 0;
};
