#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/note.h"
#include "app/services/ingest_file.h"

class ActionScreen;
class CorvelClient;
class LocalStore;
class QObject;
class SyncEngine;

// What the note list's column reaches past its core: the server's image addresses for
// the thumbnails, whether the server dictates, the bodies its cards read late, the
// reminders after a task moved, the sync after a note the server made, and the notes
// made of dropped files. Any of the client, store and engine may be missing.
class NoteListReach {
 public:
  NoteListReach(CorvelClient* client, std::shared_ptr<LocalStore> store, SyncEngine* engine);
  ~NoteListReach();

  // A server is set up: dictation is offered.
  bool serverConfigured() const;
  // The address of a thumbnail's image: a server path as the client resolves it, any
  // other address (and every one without a client) as it is.
  std::function<QString(const QString& urlOrPath)> imageAddresses() const;
  // A note's body as the store holds it now; none once the store is closed or gone.
  std::function<std::optional<QString>(const QString& id)> bodies() const;
  // Plans the reminders of the store again.
  std::function<void()> reminderReconciler() const;
  // Runs `done` once a sync started now has ended (at once without an engine), unless
  // `context` went first.
  void afterSync(QObject* context, std::function<void()> done) const;

  // Dropped files become notes on the server, which needs a client.
  bool canCreateNotes() const { return _client != nullptr; }
  // `tooLarge` files of the drop were left out; the notices say so.
  void createNotes(ActionScreen* screen, QList<IngestFile> files, std::function<void(const Note&)> onFirst,
                   std::optional<QString> tag, int tooLarge = 0) const;

 private:
  CorvelClient* _client;
  std::shared_ptr<LocalStore> _store;
  QPointer<SyncEngine> _engine;
};
