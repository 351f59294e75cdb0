#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/models/asset.h"
#include "app/models/note.h"
#include "app/services/ingest_file.h"

class ActionScreen;
class CorvelClient;
class LocalStore;
class SyncEngine;

// What the editor's screens reach of the server, the sync engine and the library file,
// through the one object their pane makes: attachments uploaded, opened and imported as
// notes, the note read aloud, its index state, its export, the sync kick. The client, the
// engine and the store are handed on to the controllers that need them. Answers that come
// after the backend has gone are dropped.
class EditorBackend : public QObject {
  Q_OBJECT
 public:
  // Any of the three may be missing; the pane is then without what it gives.
  EditorBackend(CorvelClient* client, SyncEngine* engine, std::shared_ptr<LocalStore> store,
                QObject* parent = nullptr);

  CorvelClient* client() const;
  SyncEngine* engine() const;
  const std::shared_ptr<LocalStore>& store() const { return _store; }
  // The library file the pages of notes read; "" without a store.
  QString libraryPath() const;
  // A server is set up: files can be attached and the server's actions are offered.
  bool serverConfigured() const;
  // The engine's kick after a local write, for as long as the engine lives (the backend
  // may go first); none without an engine.
  std::function<void()> kicker() const;

  // Uploads a file of the note `noteId` ("" for none); `done` gets the server's answer, or
  // none with the text to tell.
  void upload(const QByteArray& bytes, const QString& type, const QString& name, const QString& noteId,
              std::function<void(std::optional<Asset> asset, QString failure)> done);
  // Each file becomes a note of its own (tagged `tag`), reported through `messages`; the
  // first made goes to `onFirst`; the messages name the `tooLarge` files left out. False,
  // and nothing done, without a client.
  bool importAsNotes(QList<IngestFile> files, ActionScreen* messages, std::optional<QString> tag,
                     std::function<void(const Note&)> onFirst, int tooLarge = 0);
  // The attachment at `path` opened or handed to the share sheet at `origin`; the text to
  // tell when that failed.
  QFuture<std::optional<QString>> openAttachment(const QString& path, const QString& name,
                                                 const QRect& origin);
  // Starts reading the note aloud; `failed` gets the text to tell.
  void readAloud(const QString& noteId, std::function<void(const QString& text)> failed);
  // The server's index state of the note; none without a configured server.
  std::optional<QFuture<nlohmann::ordered_json>> indexStatus(const QString& noteId);
  // The note's Markdown exported to a folder the user picks; nothing without a client.
  void exportNote(ActionScreen* messages, const QString& noteId);

 signals:
  // The engine finished a sync run.
  void synced();

 private:
  QPointer<CorvelClient> _client;
  QPointer<SyncEngine> _engine;
  std::shared_ptr<LocalStore> _store;
};
