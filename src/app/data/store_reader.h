#pragma once

#include <QFuture>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <vector>

#include "app/models/prefetched_card.h"
#include "app/models/shared_note.h"

class LocalStore;
struct NoteView;

// Reads of a library file on threads of their own, so that a long read never holds the GUI
// thread: a search lane, where a newer search stops an older one still running, and a list
// lane that hands the whole list over in chunks. Each lane reads through its own connection;
// the file is in WAL mode, so a read sees the last commit and neither waits for writes nor
// holds them up.
class StoreReader {
 public:
  explicit StoreReader(QString path);
  // Stops what runs and waits for it.
  ~StoreReader();
  StoreReader(const StoreReader&) = delete;
  StoreReader& operator=(const StoreReader&) = delete;

  // A piece of a search's hits; the cards of the first hits come with the piece that holds them.
  struct HitChunk {
    QList<SharedNote> notes;
    PrefetchedCards cards;
    std::vector<qint64> keys;  // hits past the first page by their keys, when asked for
  };
  // LocalStore::searchNoteSummaries on the search lane, as it finds them: the first `first`
  // hits a result, then `chunk` a result, in order. A hit equal to the note of its id in
  // `known` comes as that note. The first `cards` hits come with their cards (body and
  // preview under the query): up to kFirstCards with the piece that holds them, the rest in
  // a piece of their own (cards, no notes) right after it. A search that a newer one
  // overtook fails with StoreError, also when it has started and handed hits over.
  // With `keys`, the hits a walk of the list finds past the first page come as their keys
  // (LocalStore::forEachSearchHitChunk), in chunks of their own.
  // The cards of a first screen of hits.
  static constexpr qsizetype kFirstCards = 16;
  QFuture<HitChunk> searchNoteSummaries(const QString& query, qsizetype first = 1 << 20, qsizetype chunk = 1 << 20,
                                        QHash<QString, SharedNote> known = {}, qsizetype cards = 0, bool keys = false);

  // A piece of the list; the last result carries no notes but every note read by its id,
  // made on the lane's thread too (none in the others). A piece after which the notes read have doubled, and the
  // last result, also carry every note read so far, gathered on the lane's thread: the
  // receiver shows the grown list without copying it.
  // The index is held by pointer so that the receiver can take it out of the future whole:
  // a copy shared with the future would be copied again at the receiver's first change.
  struct ListChunk {
    QList<SharedNote> notes;
    std::shared_ptr<QHash<QString, SharedNote>> byId;
    QList<SharedNote> readSoFar;
    PrefetchedCards cards;
  };
  // LocalStore::listNoteSummaries on the list lane, `chunk` notes a result, in order, so
  // that a watcher takes each chunk as it comes; the first `cards` notes come with their
  // cards (body and snippet). Cancelling the future stops the read.
  QFuture<ListChunk> listNoteSummaries(qsizetype chunk, qsizetype cards = 0);

  // The live notes' count and, when there are more than `above`, their keys in the list's
  // order (LocalStore::listedKey), on the list lane. Cancelling the future stops the read.
  struct ListedKeys {
    qint64 count = 0;
    std::vector<qint64> keys;  // empty at `above` notes or fewer
  };
  QFuture<ListedKeys> listKeys(qint64 above);
  // LocalStore::viewKeys on the list lane: the pinned notes' keys a result when there are
  // any, then all of them. Cancelling the future stops the read.
  struct ViewKeys {
    std::vector<qint64> keys;
    bool whole = false;
  };
  QFuture<ViewKeys> viewKeys(const NoteView& view, const QDateTime& now);

 private:
  struct Lane {
    std::unique_ptr<LocalStore> store;  // opened on first use, used on the lane's thread only
    std::atomic<int> latest{0};
    std::atomic<int> running{0};
    QThreadPool pool;
  };
  LocalStore& connection(Lane& lane);
  // Runs `read(promise)` on the list lane's thread; what it throws fails the future.
  template <typename T, typename Read>
  QFuture<T> onList(Read read);
  // The cards of the first `count` notes, their bodies read through `store`.
  static PrefetchedCards prefetchCards(LocalStore& store, const QList<SharedNote>& notes, qsizetype count,
                                       const QString& query);

  QString _path;
  std::atomic<bool> _stopping{false};
  Lane _search;
  Lane _list;
};
