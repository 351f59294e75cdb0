#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/note_version.h"

class CorvelClient;
class LocalStore;
class SyncEngine;

// The server's history of one note: its versions read, one of them restored, and the
// note's local change pushed before a restore replaces it. Answers that come after the
// controller has gone are dropped.
class NoteVersionsController : public QObject {
  Q_OBJECT
 public:
  NoteVersionsController(CorvelClient* client, SyncEngine* engine, std::shared_ptr<LocalStore> store,
                         QString noteId, QObject* parent = nullptr);

  const QString& noteId() const { return _noteId; }

  // The versions as the server lists them, or the text that tells why there are none to show.
  void load(std::function<void(QList<NoteVersion> versions, std::optional<QString> failure)> done);
  // The note rolled back to version `number` on the server, then a sync run; `done` gets the
  // restored body, or none when the server did not restore it.
  void restore(qint64 number, std::function<void(std::optional<QString> body)> done);
  // Pushes the note's local change when the store still holds one the server has not taken:
  // waits for a sync run under way, then runs the engine, at most twice. Answers true once
  // the note is clean (also after the controller went).
  void pushNoteEdit(std::function<void(bool pushed)> done);

 private:
  QPointer<CorvelClient> _client;
  QPointer<SyncEngine> _engine;
  std::shared_ptr<LocalStore> _store;
  QString _noteId;
};
