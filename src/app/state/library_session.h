#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class CorvelClient;
class KeyValueStore;
class LocalStore;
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

  // Seeds the registry, attaches the engine, plans the reminders, starts the stream and a
  // first sync when a server is configured, drains the capture queue and reads the pinned
  // tags. `openNote` is what a tapped reminder runs.
  void start(std::function<void(const QString& id)> openNote);

  CorvelClient* client() const;
  const std::shared_ptr<LocalStore>& store() const { return _store; }
  SyncService* syncService() const { return _sync; }
  SyncEngine* engine() const { return _engine; }
  WorkspaceController* workspace() const { return _workspace; }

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
