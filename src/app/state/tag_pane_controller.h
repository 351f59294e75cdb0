#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "app/models/tag.h"

class ActionScreen;
class CorvelClient;
class LocalStore;
class StoreWorker;
class SyncEngine;

// What the tag column reads of the library and asks of the server and the sync: every
// tag with its count, the sync's progress, the folder imports and exports and the
// Canopy toggle of a tag. Any of the client, store and engine may be missing.
class TagPaneController : public QObject {
  Q_OBJECT
 public:
  TagPaneController(CorvelClient* client, std::shared_ptr<LocalStore> store, SyncEngine* engine,
                    QObject* parent = nullptr);
  ~TagPaneController() override;

  // The store is there and open.
  bool canReadTags() const;
  // Every tag as the library file holds it now. Counting reads every note, so it runs on
  // a worker of its own through a read connection; fails with the store's error.
  QFuture<QList<Tag>> readTags();

  // The sync's progress, 0 to 1; 0 without an engine. syncProgressChanged() tells a move.
  bool hasSync() const { return !_engine.isNull(); }
  double syncProgress() const;

  // The folder operations and the Canopy toggle need a client; without one they do nothing.
  bool hasClient() const { return _client != nullptr; }
  // A folder's Markdown files as a library, or its files one note each; a sync follows
  // a successful import.
  void importFromFolder(ActionScreen* screen, bool everyFile);
  // `scope`: none for the whole library, else as Portation::exportToFolder takes it.
  void exportToFolder(ActionScreen* screen, const QString& label, const std::optional<QString>& scope = std::nullopt);
  void toggleCanopy(const QString& path);

 signals:
  void syncProgressChanged();

 private:
  CorvelClient* _client;
  std::shared_ptr<LocalStore> _store;
  QPointer<SyncEngine> _engine;
  std::unique_ptr<StoreWorker> _reader;
};
