/*
 * Builds the note graph of a view on a worker thread and hands it back through a future. load()
 * queues a task that reads the store through a read connection of its own; buildBounded() picks
 * the notes to draw while it streams them, and build() makes the graph, its JSON and the index by
 * id. A small library is read whole in one pass; a larger one is read light, ranked by
 * connections, and only the chosen notes are fetched whole. A newer load() or the destructor makes
 * older work give up with a StoreError, which reaches its caller through the future.
 */
#include "app/state/note_graph_loader.h"

#include <QDateTime>
#include <QPromise>
#include <algorithm>

#include "app/data/local_store.h"
#include "app/data/store_error.h"
#include "app/util/note_graph.h"
#include "app/util/tag_rules.h"

// One thread means that loads run one after another, so the tasks can share the connection in
// _store without a lock.
NoteGraphLoader::NoteGraphLoader(QString libraryPath) : _path(std::move(libraryPath)) { _pool.setMaxThreadCount(1); }

NoteGraphLoader::~NoteGraphLoader() {
  // Set before the wait: queued tasks then fail at their first check and a running one at its
  // next. The wait itself is needed because the tasks use `this`.
  _stopping = true;
  _pool.waitForDone();
}

namespace {

bool inView(const NoteGraphLoader::View& view, const Note& note, const QDateTime& now) {
  if (!view.scope.includes(note)) return false;
  // A note passes when at least one of its tags lies under the active tag; without an active tag
  // this test is skipped.
  if (view.activeTag &&
      std::none_of(note.tags.begin(), note.tags.end(), [&](const QString& t) { return tagUnder(t, *view.activeTag); }))
    return false;
  return !view.filter || view.filter->matches(note, now);
}

// Link targets and note ids must go through this same seeded hash, or the lookups in buildBounded
// would find nothing. Keeping hashes instead of strings saves memory; a collision could only sway
// which notes are chosen, as the graph itself is built from real ids.
size_t idHash(QStringView id) { return qHash(id, size_t(0x9e3779b97f4a7c15ull)); }

}  // namespace

NoteGraphLoader::Result NoteGraphLoader::build(NoteGraphKind kind, const View& view, QList<Note> notes) {
  // Taken once, so that every note is filtered against the same moment.
  const QDateTime now = QDateTime::currentDateTime();
  notes.removeIf([&](const Note& note) { return !inView(view, note, now); });
  Result result;
  // Counted before the notes are moved out, and it includes notes without an id, which the index
  // below leaves out.
  result.viewNotes = notes.size();
  result.graph = buildGraph(kind, notes);
  result.json = result.graph.toJsonString();
  // The graph holds copies of what it needs: the notes move into the index.
  result.notes.reserve(notes.size());
  for (Note& note : notes)
    if (!note.id.isEmpty()) result.notes.insert(note.id, std::move(note));
  return result;
}

NoteGraphLoader::Result NoteGraphLoader::buildBounded(NoteGraphKind kind, const View& view, const NoteSource& source,
                                                      const NoteFetch& fetch, qsizetype maxNotes,
                                                      const std::function<bool()>& cancelled, bool whole) {
  const QDateTime now = QDateTime::currentDateTime();
  maxNotes = std::max<qsizetype>(1, maxNotes);
  // While the view fits, its notes are kept whole and built as they are.
  QList<Note> held;
  bool over = false;
  // Of every note of the view: its id, and the hashes of the ids it links to (links) or
  // the number of its filing tags (tags).
  QStringList ids;
  std::vector<size_t> targets;
  std::vector<quint32> targetsEnd;
  std::vector<quint16> tagCounts;
  bool stopped = false;
  source([&](Note&& note) {
    // Asked whenever the number of kept notes is a multiple of 1024, zero included, which keeps
    // the check cheap in a long read.
    if (cancelled && (ids.size() & 1023) == 0 && cancelled()) {
      stopped = true;
      return false;
    }
    if (note.id.isEmpty() || !inView(view, note, now)) return true;
    ids.append(note.id);
    if (kind == NoteGraphKind::links) {
      if (note.body && !note.body->isEmpty())
        for (const QString& target : noteLinkIds(*note.body))
          if (target != note.id) targets.push_back(idHash(target));
      // Marks where this note's slice of `targets` ends, also when it has no links. Three notes
      // with 2, 0 and 1 targets give the ends 2, 2 and 3, so the second slice is empty.
      targetsEnd.push_back(quint32(targets.size()));
    } else {
      tagCounts.push_back(quint16(std::min<qsizetype>(filingTags(note.tags).size(), 0xffff)));
    }
    if (!over && whole) {
      // The move comes last because the id, body and tags are read above.
      held.append(std::move(note));
      if (held.size() > maxNotes) {
        over = true;
        // Past the limit the whole notes are released and no more are held; the ids and counts go
        // on being gathered for the ranking.
        held = QList<Note>();
      }
    }
    return true;
  });
  if (stopped) throw StoreError("A newer graph replaced this one");
  if (whole && !over) return build(kind, view, std::move(held));
  over = ids.size() > maxNotes;

  // Each note's neighbours among the view's notes, each pair once.
  const qsizetype count = ids.size();
  std::vector<quint32> degree(size_t(count), 0);
  if (kind == NoteGraphKind::links) {
    QHash<size_t, quint32> at;
    at.reserve(count);
    for (qsizetype i = 0; i < count; ++i) at.insert(idHash(ids[i]), quint32(i));
    std::vector<quint64> pairs;
    pairs.reserve(targets.size());
    quint32 from = 0;
    for (qsizetype i = 0; i < count; ++i) {
      for (quint32 t = from; t < targetsEnd[size_t(i)]; ++t) {
        const auto found = at.constFind(targets[t]);
        // Links to notes outside the view do not count, nor does a note found as its own target.
        if (found == at.constEnd() || *found == quint32(i)) continue;
        // The smaller index goes into the upper half, so a link from 3 to 1 and one from 1 to 3
        // both become the pair (1, 3). After sorting, unique() leaves one of them, and each of the
        // two notes gains one neighbour.
        const quint64 a = std::min(quint32(i), *found), b = std::max(quint32(i), *found);
        pairs.push_back(a << 32 | b);
      }
      from = targetsEnd[size_t(i)];
    }
    std::vector<size_t>().swap(targets);
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (const quint64 pair : pairs) {
      ++degree[size_t(pair >> 32)];
      ++degree[size_t(pair & 0xffffffffu)];
    }
  } else {
    for (qsizetype i = 0; i < count; ++i) degree[size_t(i)] = tagCounts[size_t(i)];
  }
  std::vector<quint32> order(static_cast<size_t>(count));
  for (qsizetype i = 0; i < count; ++i) order[size_t(i)] = quint32(i);
  if (over) {
    // The best connected notes win, and ties keep the store's order. With degrees 1, 3, 1 and room
    // for two, indexes 1 and 0 are kept, then sorted back to 0, 1.
    std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return degree[a] > degree[b]; });
    order.resize(size_t(maxNotes));
  }
  // Back in the store's order, which the graph's build keeps.
  std::sort(order.begin(), order.end());
  QStringList chosen;
  chosen.reserve(qsizetype(order.size()));
  QHash<QString, quint32> rank;
  rank.reserve(qsizetype(order.size()));
  for (const quint32 i : order) {
    chosen.append(ids[i]);
    rank.insert(ids[i], i);
  }
  ids = QStringList();
  if (cancelled && cancelled()) throw StoreError("A newer graph replaced this one");
  QList<Note> notes = fetch(chosen);
  // The fetch is not relied on to return the notes in the order asked for, so they are put back by
  // their place in the first read.
  std::sort(notes.begin(), notes.end(), [&](const Note& a, const Note& b) { return rank.value(a.id) < rank.value(b.id); });
  Result result = build(kind, view, std::move(notes));
  // build() counted only the notes it was given; the result must tell how many the view holds,
  // also when fewer are drawn.
  result.viewNotes = count;
  return result;
}

QFuture<NoteGraphLoader::Result> NoteGraphLoader::load(NoteGraphKind kind, View view) {
  // Raising the number outdates every earlier load, whether it is still queued or already running.
  const int mine = ++_latest;
  auto promise = std::make_shared<QPromise<Result>>();
  promise->start();
  QFuture<Result> future = promise->future();
  _pool.start([this, mine, kind, view = std::move(view), promise] {
    try {
      if (_stopping || mine != _latest) throw StoreError("A newer graph replaced this one");
      // Opened by the first task that gets this far and kept for later ones; if opening throws,
      // _store stays empty and the next load tries again.
      if (!_store) _store = LocalStore::openConnection(_path, LocalStore::Access::read);
      LocalStore* store = _store.get();
      // A library of more notes than are drawn is read light first: only the notes drawn
      // are read whole, after the choice.
      const bool whole = store->listedNoteCount() <= kMaxNotes;
      // Only the links graph needs text from the bodies, so a light read names the link scheme as
      // what to look for; the tags graph counts tags and passes nothing.
      const std::optional<QString> needle =
          kind == NoteGraphKind::links ? std::optional<QString>(kNoteLinkScheme.toString()) : std::nullopt;
      promise->addResult(buildBounded(
          kind, view,
          [store, whole, needle](const std::function<bool(Note&&)>& onNote) {
            if (whole)
              store->forEachNoteWithoutDocument(onNote);
            else
              store->forEachNoteWithBodyHolding(needle, onNote);
          },
          [store](const QStringList& ids) { return store->notesWithoutDocuments(ids); }, kMaxNotes,
          [this, mine] { return _stopping || mine != _latest; }, whole));
    } catch (...) {
      // Every failure, being outdated included, is handed to the future, so no exception leaves
      // the pool's thread.
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return future;
}
