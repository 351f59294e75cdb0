#include "app/state/note_graph_loader.h"

#include <QDateTime>
#include <QPromise>
#include <algorithm>

#include "app/data/local_store.h"
#include "app/data/store_error.h"
#include "app/util/tag_rules.h"

NoteGraphLoader::NoteGraphLoader(QString libraryPath) : _path(std::move(libraryPath)) { _pool.setMaxThreadCount(1); }

NoteGraphLoader::~NoteGraphLoader() {
  _stopping = true;
  _pool.waitForDone();
}

NoteGraphLoader::Result NoteGraphLoader::build(NoteGraphKind kind, const View& view, QList<Note> notes) {
  const QDateTime now = QDateTime::currentDateTime();
  notes.removeIf([&](const Note& note) {
    if (!view.scope.includes(note)) return true;
    if (view.activeTag &&
        std::none_of(note.tags.begin(), note.tags.end(), [&](const QString& t) { return tagUnder(t, *view.activeTag); }))
      return true;
    return view.filter && !view.filter->matches(note, now);
  });
  Result result;
  result.graph = buildGraph(kind, notes);
  result.json = result.graph.toJsonString();
  // The graph holds copies of what it needs: the notes move into the index.
  result.notes.reserve(notes.size());
  for (Note& note : notes)
    if (!note.id.isEmpty()) result.notes.insert(note.id, std::move(note));
  return result;
}

QFuture<NoteGraphLoader::Result> NoteGraphLoader::load(NoteGraphKind kind, View view) {
  const int mine = ++_latest;
  auto promise = std::make_shared<QPromise<Result>>();
  promise->start();
  QFuture<Result> future = promise->future();
  _pool.start([this, mine, kind, view = std::move(view), promise] {
    try {
      if (_stopping || mine != _latest) throw StoreError("A newer graph replaced this one");
      if (!_store) _store = LocalStore::openConnection(_path, LocalStore::Access::read);
      promise->addResult(build(kind, view, _store->listNotesWithoutDocuments()));
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return future;
}
