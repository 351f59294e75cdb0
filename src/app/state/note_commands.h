#pragma once

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/note.h"

class CorvelClient;
class EditorCore;
class LocalStore;
class WorkspaceController;

// The note commands of the editor's actions menu that need no widgets: pin, publish,
// duplicate, the store's part of a delete and the note info card's writes, all on the
// note the editor core shows. It also holds the note-busy flag: while a delete or a
// publish toggle runs, the actions menu neither opens nor acts.
class NoteCommands : public QObject {
  Q_OBJECT
 public:
  // `kick` is SyncEngine::kickAfterLocalWrite; `shown` tells whether the pane is still
  // on screen, so that nothing is told to a pane that went away meanwhile.
  NoteCommands(EditorCore* core, std::shared_ptr<LocalStore> store, CorvelClient* client,
               WorkspaceController* workspace, std::function<void()> kick, std::function<bool()> shown,
               QObject* parent = nullptr);

  bool deleting() const { return _deleting; }
  void setDeleting(bool deleting);

  // The stored pinned flag of the open note; false without one or when it cannot be read.
  bool pinned() const;
  // The stored note, when a note is open and the store has it.
  std::optional<Note> storedNote() const;
  QList<Note> backlinks() const;

  // The body of a copy: " copy" after the first line that is not blank.
  static QString duplicateBody(const QString& markdown);
  // The public address of the open note while it is published with a slug.
  std::optional<QString> siteUrl() const;

  // Each runs `done` when it is over, also when it did nothing.
  void togglePin(bool pinned, std::function<void()> done = {});
  void togglePublish(std::function<void()> done = {});
  void duplicateNote(std::function<void()> done = {});
  // Saves the note on screen first when it is new; `then` runs with its id, or not at
  // all for a blank new note; `done` runs after it in every case.
  void withSavedNote(std::function<void(const QString& id)> then, std::function<void()> done);
  // What follows a confirmed delete: the soft delete, then the pane lets the note go.
  void deleteConfirmed();

  // The note info card's actions on the open note (`id`).
  QFuture<void> setCreated(const QString& id, const QDateTime& local);
  QFuture<void> setPublished(const QString& id, const QDateTime& local);
  QFuture<void> setLocation(const QString& id, double lat, double lon);
  QFuture<void> reindex(const QString& id);
  // The attachments of the note's index status re-extracted one after another, then the
  // note re-embedded.
  QFuture<void> reextract(const QString& id);

 signals:
  void deletingChanged();
  // A notice for the pane's message bar.
  void message(const QString& text);

 private:
  // A write of the store; false (and the user told) when the store refused it.
  bool _write(const std::function<void()>& write, const QString& failure);
  void _afterWrite();
  bool _isShown() const { return !_shown || _shown(); }

  QPointer<EditorCore> _core;
  std::shared_ptr<LocalStore> _store;
  QPointer<CorvelClient> _client;
  QPointer<WorkspaceController> _workspace;
  std::function<void()> _kick;
  std::function<bool()> _shown;
  bool _deleting = false;
};
