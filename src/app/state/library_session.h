#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/state/unsaved_notes.h"

class CorvelClient;
class KeyValueStore;
class LocalStore;
class SecretStore;
class SyncEngine;
class SyncService;
class WorkspaceController;

// The open library as the application works with it, without anything shown: the store,
// its sync engine and live stream, the workspace, the capture-queue drain and the reload
// after every change of the connection. The window shows what it holds and tells it when
// the application goes to the background and comes back.
class LibrarySession : public QObject {
  Q_OBJECT
 public:
  // `prefs` is the preference store the app-wide stores were loaded from.
  LibrarySession(CorvelClient* client, std::shared_ptr<LocalStore> store, KeyValueStore& prefs,
                 QObject* parent = nullptr);
  ~LibrarySession() override;

  // The database file of the registry's current library, "corvel.db" without one.
  static QString databaseFile(const KeyValueStore& prefs);

  // What the start-up makes before the session, in this order: the client with the stored
  // connection (it lives as long as `parent`), the store on a library's file (throws when
  // it cannot be opened), the attachment cache on the client's connection.
  static QFuture<CorvelClient*> makeClient(KeyValueStore* prefs, SecretStore* secrets, QObject* parent);
  // Why a library's file could not be opened, as the user can act on it.
  enum class OpenFailure { locked, diskFull, damaged, unopenable };
  struct OpenError : std::runtime_error {
    OpenError(const std::string& message, OpenFailure why, QString where)
        : std::runtime_error(message), cause(why), folder(std::move(where)) {}
    OpenFailure cause;
    QString folder;  // where the library's files are
  };
  // Throws OpenError when the file cannot be opened. With `inPlaceOfDamaged`, a damaged
  // file is first kept beside itself as `<file>.damaged-<UTC time>` and an empty library
  // starts in its place (the store's damage names the copy).
  static std::shared_ptr<LocalStore> openStore(const QString& file, bool inPlaceOfDamaged = false);
  static void startAttachmentCache(const CorvelClient& client);

  // Seeds the registry, attaches the engine, plans the reminders, starts the stream and a
  // first sync when a server is configured, drains the capture queue and reads the pinned
  // tags. `openNote` is what a tapped reminder runs.
  void start(std::function<void(const QString& id)> openNote);

  CorvelClient* client() const;
  const std::shared_ptr<LocalStore>& store() const { return _store; }
  SyncService* syncService() const { return _sync; }
  SyncEngine* engine() const { return _engine; }
  WorkspaceController* workspace() const { return _workspace; }

  // A server address and token are saved.
  bool serverConfigured() const;
  // The live stream was refused the token, until a restart of the stream clears it.
  bool unauthorized() const;
  // The note is in the open library's trash on this device.
  bool noteInTrash(const QString& id) const;
  // Writes the saves the last run could not store into the open library; what was
  // written shows and goes to the server.
  UnsavedNotes::Restored restoreUnsaved();

  // What the check at opening found wrong with the open library's file.
  struct Damage {
    QString copy;           // the copy of the damaged file; empty when none could be kept
    bool replaced = false;  // an empty library took the file's place
  };
  std::optional<Damage> damage() const;
  // Runs `done` once the open library's file has been checked (at once when it has been),
  // unless `context` has gone by then.
  void whenDamageChecked(QObject* context, std::function<void()> done) const;

  // Opens the current library's file when it is another one, then points everything at
  // the connection as it stands now.
  QFuture<void> reloadAfterConfig();
  QFuture<void> drainCaptureQueue();

  // Replaces the open library's file with an empty one and pulls everything again; false
  // when no server is configured or the new file could not be made.
  bool rebuildFromServer();

  // The window went away (hidden, minimised, suspended): the live stream waits.
  void pause();
  // In front again: reconnect at once, drain, sync, pull the appearance, plan reminders.
  void resume();

 signals:
  // A sync engine and live stream were made for the open store.
  void engineAttached();
  // Another library's file is about to open: what shows the open one goes now, while its
  // store is still open, so that an edit not yet saved reaches the library it belongs to.
  void libraryChanging();
  // After libraryChanging(): the new store, engine and stream are in place (or, when the
  // file could not be opened, the old ones still are); show them anew.
  void libraryReady();
  // The live stream's refusal of the token changed.
  void unauthorizedChanged();
  // Notes of a pulled page that could not be read were left out (their ids).
  void notesUnreadable(const QStringList& ids);

 private:
  void attachEngine();
  void disposeEngine();

  QPointer<CorvelClient> _client;
  KeyValueStore& _prefs;
  std::shared_ptr<LocalStore> _store;
  SyncService* _sync = nullptr;
  SyncEngine* _engine = nullptr;
  WorkspaceController* _workspace = nullptr;
};
