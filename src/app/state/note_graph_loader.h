#pragma once

#include <QFuture>
#include <QHash>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <optional>

#include "app/models/note_scope.h"
#include "app/models/quick_filter.h"
#include "app/util/note_graph.h"

class LocalStore;

// Reads the notes of a view and builds their graph and its JSON text on a thread of its
// own, so a library of tens of thousands of notes never holds the GUI thread. Reads go
// through a read connection of their own to the library file.
class NoteGraphLoader {
 public:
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

 private:
  QString _path;
  std::unique_ptr<LocalStore> _store;  // used on the pool's thread only
  std::atomic<int> _latest{0};
  std::atomic<bool> _stopping{false};
  QThreadPool _pool;
};
