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

NoteGraphLoader::Result NoteGraphLoader::build(NoteGraphKind kind, const View& view, const QList<Note>& notes) {
  const QDateTime now = QDateTime::currentDateTime();
  QList<Note> kept;
  kept.reserve(notes.size());
  for (const Note& note : notes) {
    if (!view.scope.includes(note)) continue;
    if (view.activeTag &&
        std::none_of(note.tags.begin(), note.tags.end(), [&](const QString& t) { return tagUnder(t, *view.activeTag); }))
      continue;
    if (view.filter && !view.filter->matches(note, now)) continue;
    kept.append(note);
  }
  Result result;
  result.graph = buildGraph(kind, kept);
  result.notes.reserve(kept.size());
  for (const Note& note : std::as_const(kept))
    if (!note.id.isEmpty()) result.notes.insert(note.id, note);
  result.json = QString::fromUtf8(result.graph.toJsonText());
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
      promise->addResult(build(kind, view, _store->listNotes()));
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return future;
}
