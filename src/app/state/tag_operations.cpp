/*
 * Turns what is done on the tag pane into writes of the local store and requests to the server.
 * Drops write synchronously and end in afterNoteWrite(); creating, moving and deleting tags chain
 * futures. Renames, deletions and moves the server did not make run through applyTagChange(),
 * which makes the change and reports how many notes it touched. The order is the same throughout:
 * the store is written first, then the sync engine is kicked, then the workspace's revision moves,
 * so that both find the new data. Continuations hold a copy of this object, and the copies share
 * one Parts.
 */
#include "app/state/tag_operations.h"

#include <QLoggingCategory>

#include "app/api/corvel_client.h"
#include "app/api/sync_engine.h"
#include "app/data/local_store.h"
#include "app/models/reschedule_due.h"
#include "app/state/workspace_controller.h"
#include "app/util/count_texts.h"
#include "app/util/futures.h"
#include "app/util/tag_paths.h"
#include "app/util/tag_rules.h"

Q_LOGGING_CATEGORY(lcTagOps, "corvel.tags")

struct TagOperations::Parts {
  // The guarded pointers read null once their object is destroyed, which is why the engine and the
  // workspace are tested right before each use. The store is owned jointly and stays for as long
  // as a continuation holds these parts.
  QPointer<CorvelClient> client;
  std::shared_ptr<LocalStore> store;
  QPointer<SyncEngine> engine;
  QPointer<WorkspaceController> workspace;
  Screen screen;
};

namespace {
// An empty status counts as none, so a note is a task only with a status that has text.
bool hasStatus(const Note& note) { return note.status && !note.status->isEmpty(); }

}  // namespace

TagOperations::TagOperations(CorvelClient* client, std::shared_ptr<LocalStore> store, SyncEngine* engine,
                             WorkspaceController* workspace, Screen screen)
    : _p(std::make_shared<Parts>(Parts{client, std::move(store), engine, workspace, std::move(screen)})) {}

QString TagOperations::countMessage(const QString& label, int notes) {
  return label + u' ' + CountTexts::plural(notes, QStringLiteral("note"));
}

QObject* TagOperations::context() const {
  // The client lives as long as the process, so continuations outlive the screen.
  return _p->client.data();
}

// Either function may be left empty. Without `isShown` nothing is told, since the screen cannot be
// known to be there.
void TagOperations::notify(const QString& text) const {
  if (_p->screen.isShown && _p->screen.isShown() && _p->screen.notify) _p->screen.notify(text);
}

void TagOperations::afterNoteWrite(const QString& message) const {
  if (_p->engine) _p->engine->kickAfterLocalWrite();
  if (_p->workspace) _p->workspace->bumpRevision();
  notify(message);
}

// A failing store write in a drop shows nothing and leaves the revision alone; it must
// not escape into the event loop.
#define CORVEL_STORE_WRITE(body)                                              \
  try {                                                                       \
    body                                                                      \
  } catch (const std::exception& e) {                                         \
    qCWarning(lcTagOps) << "store write failed:" << e.what();                 \
    return;                                                                   \
  }

// A `return` inside the macro's block leaves the whole method, so afterNoteWrite() is reached only
// after a write: a note that is gone or already has the tag causes no sync and no notice. Commas
// in the block must stay inside parentheses, or the preprocessor takes them as further macro
// arguments.
void TagOperations::dropNoteOnTag(const QString& path, const QString& noteId) const {
  CORVEL_STORE_WRITE({
    const std::optional<Note> note = _p->store->getNote(noteId);
    if (!note) return;
    const QStringList next = addTagToList(note->tags, path);
    if (next == note->tags) return;
    _p->store->setNoteTagsLocal(noteId, next);
  })
  afterNoteWrite(QStringLiteral("Tagged #") + path);
}

void TagOperations::dropNoteOnScope(NoteScope scope, const QString& noteId) const {
  QString message;
  CORVEL_STORE_WRITE({
    if (scope == NoteScope::all) return;
    const std::optional<Note> note = _p->store->getNote(noteId);
    if (!note) return;
    if (scope == NoteScope::notes) {
      // Already a plain note: leaving here spares a write, a sync and a notice for nothing.
      if (!hasStatus(*note)) return;
      // The whole task goes, not only its status: no due date, no reminder, and priority 0.
      _p->store->setNoteTaskLocal(noteId, std::nullopt, std::nullopt, std::nullopt, 0);
      message = QStringLiteral("Cleared task");
    } else {
      if (hasStatus(*note)) return;
      // The dates and priority the note already carries are passed along, so that becoming a task
      // does not lose them.
      _p->store->setNoteTaskLocal(noteId, QStringLiteral("todo"), note->dueAtIso, note->reminderAtIso, note->priority);
      message = QStringLiteral("Made a task");
    }
  })
  afterNoteWrite(message);
}

void TagOperations::dropNoteOnFilter(QuickFilter filter, const QString& noteId) const {
  QString message;
  CORVEL_STORE_WRITE({
    LocalStore& store = *_p->store;
    switch (filter) {
      case QuickFilter::canopy:
        store.setNotePinnedLocal(noteId, true);
        message = QStringLiteral("Added to Canopy");
        break;
      case QuickFilter::inbox:
        store.setNoteTaskLocal(noteId, QStringLiteral("inbox"));
        message = QStringLiteral("Moved to Inbox");
        break;
      case QuickFilter::dueToday: {
        const std::optional<Note> note = store.getNote(noteId);
        if (!note) return;
        const QString status = !hasStatus(*note) || *note->status == QLatin1String("inbox") ? QStringLiteral("todo")
                                                                                           : *note->status;
        store.setNoteTaskLocal(noteId, status, rescheduleDueIso(RescheduleTarget::today), note->reminderAtIso,
                               note->priority);
        message = QStringLiteral("Due today");
        break;
      }
      case QuickFilter::published:
        store.setNotePublishedLocal(noteId, true);
        message = QStringLiteral("Published");
        break;
      case QuickFilter::trash:
        store.deleteNoteLocal(noteId);
        message = QStringLiteral("Moved to Trash");
        break;
      // Being untagged is not something a drop can set, so this leaves before the sync and the
      // notice.
      case QuickFilter::untagged: return;
    }
  })
  afterNoteWrite(message);
}

QFuture<void> TagOperations::createTag(const QString& path) const {
  // The copy shares the parts, so the continuations do not depend on this object, which may be
  // gone with its screen by the time the server answers.
  const TagOperations self = *this;
  if (!_p->client) return Futures::ready();
  // Two handlers, one inside the other: the inner one takes a std::exception and can log its text,
  // the outer one takes a failure of another type. The user gets the same notice from both.
  return Futures::onFailed(
      Futures::onFailed(Futures::then(_p->client->createTag(path), context(),
                                      [self](QFuture<QString> f) {
                                        // The path the server answers with is kept for the
                                        // selection, as it may differ from the one asked for. A
                                        // failed creation throws here, so the tree is not fetched.
                                        const QString created = Futures::value(f);
                                        return Futures::then(
                                            self._p->client->fetchTagTree(), self.context(),
                                            [self, created](QFuture<JsonList> tree) {
                                              // The mirror is replaced before the tag is selected,
                                              // so that the reloaded tree is in the store when the
                                              // new tag becomes active.
                                              self._p->store->replaceTagMirror(Futures::value(tree));
                                              if (self._p->engine) self._p->engine->kickAfterLocalWrite();
                                              if (self._p->workspace) {
                                                self._p->workspace->selectTag(created);
                                                self._p->workspace->bumpRevision();
                                              }
                                            });
                                      })
                            .unwrap(),
                        context(),
                        [self](const std::exception& e) {
                          qCDebug(lcTagOps) << "tag not created:" << e.what();
                          self.notify(QStringLiteral("Could not create the tag."));
                        }),
      context(), [self] { self.notify(QStringLiteral("Could not create the tag.")); });
}

QFuture<void> TagOperations::reparentTag(const QString& path, const QString& newParent) const {
  const QString newPath = tagPathUnder(newParent, tagLeaf(path));
  // A tag dropped on the parent it already has keeps its path, and nothing is sent.
  if (newPath == path || !_p->client) return Futures::ready();
  std::optional<QString> id, parentId;
  try {
    id = _p->store->tagIdForPath(path);
    if (!newParent.isEmpty()) parentId = _p->store->tagIdForPath(newParent);
  } catch (const std::exception& e) {
    qCWarning(lcTagOps) << "tag lookup failed:" << e.what();
    return Futures::ready();
  }
  if (!id || (!newParent.isEmpty() && !parentId)) {
    // The server moves tags by id. Without one for the tag, or for a parent that was named, only
    // the notes can carry the move. For the top level a missing parent id is expected and does not
    // lead here.
    rewriteTag(path, newPath, QStringLiteral("Moved"));
    return Futures::ready();
  }
  const TagOperations self = *this;
  QPromise<void> promise;
  QFuture<void> done = promise.future();
  promise.start();
  // A QPromise can be moved but not copied; the shared pointer lets the last continuation hold it
  // until the move has ended.
  auto finish = std::make_shared<QPromise<void>>(std::move(promise));
  // The last argument tells a move to the top level, where `parentId` is none on purpose, from a
  // move under a parent.
  Futures::then(Futures::then(_p->client->moveTag(*id, parentId, newParent.isEmpty()), context(),
                              [self](QFuture<void> f) {
                                Futures::value(f);
                                return self._p->client->fetchTagTree();
                              })
                    .unwrap(),
                context(), [self, path, newPath, finish](QFuture<JsonList> tree) {
                  try {
                    self._p->store->replaceTagMirror(Futures::value(tree));
                    if (self._p->engine) self._p->engine->kickAfterLocalWrite();
                    if (WorkspaceController* w = self._p->workspace) {
                      const auto& active = w->activeTag();
                      // The slash keeps out tags that merely begin alike: when `work` moves, an
                      // active `work/plans` is affected and `workshop` is not.
                      if (active && (*active == path || active->startsWith(path + u'/')))
                        w->selectTag(newPath);
                      w->bumpRevision();
                    }
                    self.notify(QStringLiteral("Moved"));
                  } catch (...) {
                    // Whatever stopped the server's move, the notes carry it instead; the
                    // sync engine pushes them.
                    self.rewriteTag(path, newPath, QStringLiteral("Moved"));
                  }
                  // Reached after the server's move and after the fallback alike, so the caller's
                  // future ends without an exception. It does not wait for the fallback's own
                  // report.
                  finish->finish();
                });
  return done;
}

void TagOperations::rewriteTag(const QString& oldPath, const std::optional<QString>& newPath,
                               const QString& verb) const {
  if (!newPath) return;
  const std::shared_ptr<LocalStore> store = _p->store;
  const QString to = *newPath;
  // The rename runs at once inside applyTagChange(), whose try takes what it throws; the ready
  // future only gives its count the form a deletion's has.
  applyTagChange([store, oldPath, to] { return Futures::ready(store->renameTagLocal(oldPath, to)); }, oldPath,
                 verb + QStringLiteral(" in"));
}

QFuture<void> TagOperations::deleteTag(const QString& path) const {
  const TagOperations self = *this;
  return applyTagChange(
      [self, path]() -> QFuture<int> {
        // The mirror goes first because this call also yields the ids the server's deletions need.
        const QStringList ids = self._p->store->removeTagMirrorByPath(path);
        // The server's deletions one after another; a failure is skipped.
        auto next = std::make_shared<std::function<QFuture<int>(qsizetype)>>();
        *next = [self, path, ids, weak = std::weak_ptr(next)](qsizetype i) -> QFuture<int> {
          // The end of the chain. With two ids, steps 0 and 1 delete on the server and step 2
          // comes here, where the notes are changed once and their count becomes the result. A
          // client that has gone leads here early, so the notes are still changed.
          if (i >= ids.size() || !self._p->client) return Futures::ready(self._p->store->deleteTagLocal(path));
          // The function refers to itself weakly, since a strong pointer in its own capture would
          // be a cycle that is never freed. Each continuation takes a strong one for the step it
          // has yet to run.
          auto again = weak.lock();
          // A continuation that takes the future runs whether or not the deletion failed.
          return Futures::then(self._p->client->deleteTag(ids[i]), self.context(),
                               [again, i](QFuture<void>) { return (*again)(i + 1); })
              .unwrap();
        };
        // Keeps the chain alive until it has run to its end.
        QFuture<int> out = (*next)(0);
        return Futures::then(out, self.context(), [next](QFuture<int> f) { return Futures::value(f); });
      },
      path, QStringLiteral("Removed from"));
}

QFuture<void> TagOperations::applyTagChange(std::function<QFuture<int>()> change, const QString& path,
                                            const QString& label) const {
  const TagOperations self = *this;
  QFuture<int> changed;
  try {
    // Only what `change` throws before it gives a future is caught here; a failure inside the
    // future goes to onFailed() below. Both are logged without a notice, and the revision stays.
    changed = change();
  } catch (const std::exception& e) {
    qCWarning(lcTagOps) << "tag change failed:" << e.what();
    return Futures::ready();
  }
  return Futures::onFailed(
      Futures::then(changed, context(),
                    [self, path, label](QFuture<int> f) {
                      // Read first, because a failed change throws here and so skips the sync, the
                      // revision and the notice.
                      const int n = Futures::value(f);
                      if (self._p->engine) self._p->engine->kickAfterLocalWrite();
                      if (WorkspaceController* w = self._p->workspace) {
                        // The selection is dropped when it lies under the changed path, as the
                        // notes no longer carry that tag.
                        if (w->activeTag() && tagUnder(*w->activeTag(), path)) w->selectTag(std::nullopt);
                        w->bumpRevision();
                      }
                      self.notify(countMessage(label, n));
                    }),
      context(), [](const std::exception& e) { qCWarning(lcTagOps) << "tag change failed:" << e.what(); });
}
