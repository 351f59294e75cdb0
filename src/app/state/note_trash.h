#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QString>
#include <memory>

#include "app/models/note.h"
#include "app/state/notice.h"

class CorvelClient;
class LocalStore;
class SyncEngine;
class WorkspaceController;

// What the note list shows under the quick filter "trash": first the notes deleted on
// this device whose deletion no server has received yet (they are still in the store,
// with or without a server), then the server's trash when one is configured and answers.
// A note is restored, or deleted for good, where it lies.
class NoteTrash : public QObject {
  Q_OBJECT
 public:
  // It owns none of what it is given.
  NoteTrash(CorvelClient* client, std::shared_ptr<LocalStore> store, WorkspaceController* workspace,
            SyncEngine* engine, QObject* parent = nullptr);

  // Nothing the trash holds changes after; operations under way still finish.
  void dispose() { _disposed = true; }

  const QList<Note>& notes() const { return _notes; }
  bool loading() const { return _loading; }
  // Whether the note lies in this device's own trash rather than the server's.
  bool isLocal(const QString& id) const { return _localIds.contains(id); }

  QFuture<void> load();
  // Takes the note off the list at once, before its restore or purge has an answer.
  void remove(const Note& note);
  QFuture<void> restore(const Note& note, NoticeSink notices);
  QFuture<void> purge(const Note& note, NoticeSink notices);

 signals:
  // The notes or the loading flag changed.
  void changed();

 private:
  // Loads again when still in use, then tells the failure.
  void reloadAndReport(NoticeSink notices, const QString& text, const std::shared_ptr<QPromise<void>>& done);
  QFuture<void> restoreLocal(const Note& note, NoticeSink notices);
  QFuture<void> purgeLocal(const Note& note, NoticeSink notices);
  QList<Note> localNotes();

  QPointer<CorvelClient> _client;
  std::shared_ptr<LocalStore> _store;
  QPointer<WorkspaceController> _ws;
  QPointer<SyncEngine> _engine;
  bool _disposed = false;
  QList<Note> _notes;
  QSet<QString> _localIds;
  bool _loading = false;
  // The newest load; an answer of an older one is dropped.
  int _serial = 0;
};
