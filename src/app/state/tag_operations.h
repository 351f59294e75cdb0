#pragma once

#include <QFuture>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/note_scope.h"
#include "app/models/quick_filter.h"

class CorvelClient;
class LocalStore;
class SyncEngine;
class WorkspaceController;

// What the tag pane does to notes and tags: notes dropped on tags, scopes and filters,
// and creating, moving, renaming and deleting tags. Creating, and moving a tag the
// mirror knows, go through the server and reload the mirror; renames and the moves the
// server cannot make rewrite the notes on the device; a deletion does both. Every write
// kicks the sync engine and moves the workspace's revision.
//
// Results go to the screen's notices, and only while the screen is shown. Operations
// that wait carry on when the screen has gone meanwhile: they hold the services, not the
// screen.
class TagOperations {
 public:
  struct Screen {
    std::function<bool()> isShown;
    std::function<void(const QString& text)> notify;  // a 4 s notice
  };

  TagOperations(CorvelClient* client, std::shared_ptr<LocalStore> store, SyncEngine* engine,
                WorkspaceController* workspace, Screen screen);

  // Notes dropped on rows (synchronous). Conditions that do not hold change nothing.
  void dropNoteOnTag(const QString& path, const QString& noteId) const;
  void dropNoteOnScope(NoteScope scope, const QString& noteId) const;
  void dropNoteOnFilter(QuickFilter filter, const QString& noteId) const;

  // Creates the tag on the server and reloads the mirror; selects the server's path.
  QFuture<void> createTag(const QString& path) const;
  // Moves the tag under the parent (empty: the top level).
  QFuture<void> reparentTag(const QString& path, const QString& newParent) const;
  // Renames the tag in the device's notes; none changes nothing.
  void rewriteTag(const QString& oldPath, const std::optional<QString>& newPath, const QString& verb) const;
  // Removes the tag and everything below it from the mirror, the server and the notes.
  QFuture<void> deleteTag(const QString& path) const;
  // Runs a change of the notes' tags (it yields the number of notes changed) and reports it.
  QFuture<void> applyTagChange(std::function<QFuture<int>()> change, const QString& path, const QString& label) const;

  // "Moved in 3 notes", "Removed from 1 note".
  static QString countMessage(const QString& label, int notes);

 private:
  struct Parts;
  void afterNoteWrite(const QString& message) const;
  void notify(const QString& text) const;
  QObject* context() const;

  std::shared_ptr<Parts> _p;
};
