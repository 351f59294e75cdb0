/*
 * Reads notes in the background on two lanes, one for searches and one for lists, each with a
 * single thread and a read connection opened on first use. Callers get a QFuture at once, and the
 * worker adds results to it piece by piece. A new search overtakes the older ones by raising a
 * number they compare with their own, while list reads stop when their future is cancelled.
 * Closing sets _stopping and waits for both lanes, as their jobs use this object.
 */
#include "app/data/store_reader.h"

#include <QPromise>

#include "app/data/local_store.h"
#include "app/data/store_error.h"
#include "app/models/note_view.h"
#include "app/util/note_row_text.h"

StoreReader::StoreReader(QString path) : _path(std::move(path)) {
  for (Lane* lane : {&_search, &_list}) lane->pool.setMaxThreadCount(1);
}

StoreReader::~StoreReader() {
  _stopping = true;
  for (Lane* lane : {&_search, &_list}) lane->pool.waitForDone();
}

LocalStore& StoreReader::connection(Lane& lane) {
  // Called only from jobs on the lane's own single thread, so opening the store on demand needs no
  // lock.
  if (!lane.store) {
    lane.store = LocalStore::openConnection(_path, LocalStore::Access::read);
    // SQLite asks this during a long statement. If search 3 is running and a fourth is requested,
    // latest becomes 4, the numbers differ and the statement is interrupted. List jobs leave both
    // numbers alone, so for them _stopping is what counts.
    lane.store->setCancelCheck([this, &lane] { return _stopping || lane.running != lane.latest; });
  }
  return *lane.store;
}

PrefetchedCards StoreReader::prefetchCards(LocalStore& store, const QList<SharedNote>& notes, qsizetype count,
                                           const QString& query) {
  PrefetchedCards cards;
  // A count beyond the list is cut to its length, so callers can tell from the size of the result
  // how many cards were really made.
  count = std::min(count, notes.size());
  cards.reserve(count);
  for (qsizetype i = 0; i < count; ++i) {
    const SharedNote& note = notes.at(i);
    PrefetchedCard& card = cards.emplaceBack();
    card.note = note;
    card.body = note->body ? note->body : store.noteBody(note->id);
    card.query = query;
    // The preview needs a note with its body, but the shared note is const and may be in use
    // elsewhere, so a copy receives it.
    Note withBody = *note;
    withBody.body = card.body;
    card.preview = noteRowPreview(withBody, query);
  }
  return cards;
}

QFuture<StoreReader::HitChunk> StoreReader::searchNoteSummaries(const QString& query, qsizetype first, qsizetype chunk,
                                                                QHash<QString, SharedNote> known, qsizetype cards,
                                                                bool keys) {
  // Raised on the caller's thread, before the job is queued: a running search notices at once, and
  // searches still waiting give up as soon as they start.
  const int mine = ++_search.latest;
  // Shared because the pool takes a copyable function and QPromise can only be moved.
  auto promise = std::make_shared<QPromise<HitChunk>>();
  promise->start();
  QFuture<HitChunk> future = promise->future();
  _search.pool.start([this, mine, query, first, chunk, promise, known = std::move(known), cards, keys] {
    try {
      const auto overtaken = [&] {
        if (_stopping || mine != _search.latest) throw StoreError("A newer search replaced this one");
      };
      overtaken();
      // Must be set before the store is used, or the cancel check would compare an earlier
      // search's number with latest and interrupt this one.
      _search.running = mine;
      // The notes are shared here, or replaced by the known ones (the copies read are freed
      // here too): the GUI thread takes pointers only.
      LocalStore& store = connection(_search);
      qsizetype uncarded = cards;
      store.forEachSearchHitChunk(query, first, chunk, [&](QList<Note>&& notes) {
        overtaken();
        HitChunk hits;
        hits.notes.reserve(notes.size());
        for (Note& note : notes) {
          // A note the caller already holds is reused only if it equals the row just read;
          // otherwise the new one takes its place.
          const auto it = known.constFind(note.id);
          if (it != known.cend() && **it == note)
            hits.notes.append(*it);
          else
            hits.notes.append(std::make_shared<const Note>(std::move(note)));
        }
        notes.clear();
        // Still in the search's read: the bodies are those of the hits' rows. The cards of a
        // first screen go with the hits; the others follow in a piece of their own, made
        // while the list shows the first.
        QList<SharedNote> later;
        if (uncarded > 0) {
          // Say cards is 30 and kFirstCards 10. A chunk of 25 hits goes out with 10 cards, the
          // other 15 follow in a second piece, and the remaining 5 are left for the next chunk.
          hits.cards = prefetchCards(store, hits.notes, std::min(uncarded, kFirstCards), query);
          uncarded -= hits.cards.size();
          if (uncarded > 0) later = hits.notes.mid(hits.cards.size(), uncarded);
        }
        promise->addResult(std::move(hits));
        if (!later.isEmpty()) {
          HitChunk cardsOnly;
          cardsOnly.cards = prefetchCards(store, later, later.size(), query);
          uncarded -= cardsOnly.cards.size();
          promise->addResult(std::move(cardsOnly));
        }
      }, !keys ? std::function<void(std::vector<qint64>&&)>() : [&](std::vector<qint64>&& found) {
        // Without keys an empty function is passed and this never runs. Keys travel in a chunk of
        // their own, with no notes or cards.
        overtaken();
        HitChunk hits;
        hits.keys = std::move(found);
        promise->addResult(std::move(hits));
      });
      // A search overtaken after its last chunk, or one without hits, still ends as a failure and
      // not as a complete answer.
      overtaken();
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return future;
}

template <typename T, typename Read>
QFuture<T> StoreReader::onList(Read read) {
  auto promise = std::make_shared<QPromise<T>>();
  promise->start();
  QFuture<T> future = promise->future();
  _list.pool.start([this, read = std::move(read), promise] {
    try {
      // Jobs still queued when the reader closes end here without opening a connection.
      if (_stopping) throw StoreError("The reader was closed");
      read(*promise);
    } catch (...) {
      // A read given up by its caller needs no failure.
      if (!promise->isCanceled()) promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return future;
}

QFuture<StoreReader::ListChunk> StoreReader::listNoteSummaries(qsizetype chunk, qsizetype cards) {
  return onList<ListChunk>([this, chunk, cards](QPromise<ListChunk>& promise) {
    // The map is filled here on the worker and handed over with the last piece only, so no
    // receiver sees it while it changes.
    ListChunk last{{}, std::make_shared<QHash<QString, SharedNote>>(), {}, {}};
    // Appending to a list the receiver still holds copies it here, never there.
    QList<SharedNote> all;
    qsizetype handedOver = 0;
    qsizetype uncarded = cards;
    LocalStore& store = connection(_list);
    store.forEachNoteSummaryChunk(chunk, [&](QList<Note>&& notes) {
      if (promise.isCanceled()) throw StoreError("Nobody reads the list any more");
      ListChunk piece{shareNotes(std::move(notes)), {}, {}, {}};
      // The list's statement still reads: the bodies are those of its rows.
      if (uncarded > 0) {
        piece.cards = prefetchCards(store, piece.notes, uncarded, QString());
        uncarded -= piece.cards.size();
      }
      for (const SharedNote& note : std::as_const(piece.notes)) last.byId->insert(note->id, note);
      all.append(piece.notes);
      // Handing over the list makes the next append copy it, so it goes out only when it has
      // doubled. With chunks of 100 that is at 100, 200, 400 and 800 notes, which keeps the
      // copying in proportion to the total.
      if (all.size() >= 2 * handedOver) {
        piece.readSoFar = all;
        handedOver = all.size();
      }
      promise.addResult(std::move(piece));
    });
    last.readSoFar = std::move(all);
    promise.addResult(std::move(last));
  });
}

QFuture<StoreReader::ListedKeys> StoreReader::listKeys(qint64 above) {
  return onList<ListedKeys>([this, above](QPromise<ListedKeys>& promise) {
    LocalStore& store = connection(_list);
    ListedKeys listed;
    listed.count = store.listedNoteCount();
    // Up to the limit only the count is answered and keys stays empty.
    if (listed.count > above) {
      listed.keys.reserve(size_t(listed.count));
      store.forEachListedKeyChunk(1 << 14, [&](std::vector<qint64>&& keys) {
        if (promise.isCanceled() || _stopping) throw StoreError("Nobody reads the list any more");
        listed.keys.insert(listed.keys.end(), keys.begin(), keys.end());
      });
      // The count is taken from the keys actually read, so the two agree even if the table changed
      // between the reads.
      listed.count = qint64(listed.keys.size());
    }
    promise.addResult(std::move(listed));
  });
}

QFuture<StoreReader::ViewKeys> StoreReader::viewKeys(const NoteView& view, const QDateTime& now) {
  return onList<ViewKeys>([this, view, now](QPromise<ViewKeys>& promise) {
    // The callback can deliver the pinned keys early, marked false; the full result follows,
    // marked true. Both view and now are copied into the job, as the caller's may be gone when it
    // runs.
    std::vector<qint64> keys = connection(_list).viewKeys(
        view, now, [&] { return promise.isCanceled() || _stopping.load(); },
        [&](std::vector<qint64>&& pinned) { promise.addResult(ViewKeys{std::move(pinned), false}); });
    promise.addResult(ViewKeys{std::move(keys), true});
  });
}
