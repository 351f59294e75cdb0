#pragma once

#include <QFuture>
#include <QHash>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/note_scope.h"
#include "app/models/quick_filter.h"
#include "app/util/note_graph.h"

class LocalStore;

// Reads the notes of a view and builds their graph and its JSON text on a thread of its
// own, so a library of tens of thousands of notes never holds the GUI thread. Reads go
// through a read connection of their own to the library file.
//
// A view of more notes than the page can lay out while it stays interactive gets the most
// connected of them (kMaxNotes): the notes are read one at a time, keeping of each only
// its id and what joins it to others, and the chosen ones are read again whole. Memory
// stays bounded by the notes drawn, plus a few dozen bytes a note of the view.
class NoteGraphLoader {
 public:
  // The most notes a graph draws. Measured with bench_note_graph's page rows: the page's
  // layout worker keeps drawing between its ticks up to some thousands of nodes; at 20,000
  // every tick and hand-over holds the page for a quarter of a second.
  static constexpr qsizetype kMaxNotes = 5000;
  // Hands the view's candidate notes over one at a time, in the store's order, until the
  // receiver answers false.
  using NoteSource = std::function<void(const std::function<bool(Note&&)>& onNote)>;
  // The notes of the given ids, whole (no document JSON), in any order.
  using NoteFetch = std::function<QList<Note>(const QStringList& ids)>;

  // The view whose notes make the graph.
  struct View {
    NoteScope scope = NoteScope::all;
    std::optional<QString> activeTag;
    std::optional<QuickFilter> filter;
  };
  struct Result {
    NoteGraph graph;
    QHash<QString, Note> notes;  // the notes of the graph by id
    QString json;                // the graph JSON for the page
    // The notes of the view: more than the graph's when it holds only the most connected.
    qsizetype viewNotes = 0;
  };

  explicit NoteGraphLoader(QString libraryPath);
  // Waits for a build still running.
  ~NoteGraphLoader();
  NoteGraphLoader(const NoteGraphLoader&) = delete;
  NoteGraphLoader& operator=(const NoteGraphLoader&) = delete;

  // The graph of the view's notes in the store's order; fails with StoreError when the
  // library cannot be read. A build that a newer one overtook before it started fails too.
  QFuture<Result> load(NoteGraphKind kind, View view);

  // The same as one function on the calling thread, on the given notes (the store's order).
  static Result build(NoteGraphKind kind, const View& view, QList<Note> notes);
  // The same on notes read from `source`, of which at most `maxNotes` are drawn: the most
  // connected (the most note links, or the most tags), ties in the store's order. Ends
  // early (failing with StoreError) once `cancelled` answers true. A source that is not
  // `whole` hands over only what the choice needs (the bodies that hold a note link, for
  // the links layout): every note drawn is then read whole through `fetch`.
  static Result buildBounded(NoteGraphKind kind, const View& view, const NoteSource& source, const NoteFetch& fetch,
                             qsizetype maxNotes = kMaxNotes, const std::function<bool()>& cancelled = {},
                             bool whole = true);

 private:
  QString _path;
  std::unique_ptr<LocalStore> _store;  // used on the pool's thread only
  std::atomic<int> _latest{0};
  std::atomic<bool> _stopping{false};
  QThreadPool _pool;
};
