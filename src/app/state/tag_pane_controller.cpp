/*
 * Serves a tag column from three optional collaborators: tag reads go through a worker opened on
 * the library's file, progress comes from the sync engine, and folder work and pin toggles go out
 * through the client. Each call first checks for the collaborator it needs, so a missing one gives
 * a failed future, zero or no action.
 */
#include "app/state/tag_pane_controller.h"

#include <stdexcept>

#include "app/api/corvel_client.h"
#include "app/api/sync_engine.h"
#include "app/data/local_store.h"
#include "app/data/store_worker.h"
#include "app/services/portation.h"
#include "app/state/pinned_tags_store.h"
#include "app/util/futures.h"

TagPaneController::TagPaneController(CorvelClient* client, std::shared_ptr<LocalStore> store, SyncEngine* engine,
                                     QObject* parent)
    : QObject(parent), _client(client), _store(std::move(store)), _engine(engine) {
  if (engine) connect(&engine->progress, &ObservableBase::changed, this, &TagPaneController::syncProgressChanged);
}

TagPaneController::~TagPaneController() = default;

bool TagPaneController::canReadTags() const { return _store && _store->isOpen(); }

QFuture<QList<Tag>> TagPaneController::readTags() {
  if (!canReadTags()) return Futures::failed<QList<Tag>>(std::make_exception_ptr(std::runtime_error("no library")));
  // Made at the first read and kept for later ones. It is given the file's path, not the shared
  // store object.
  if (!_reader) _reader = std::make_unique<StoreWorker>(_store->filePath(), LocalStore::Access::read);
  return _reader->run([](LocalStore& store) { return store.allTags(); });
}

double TagPaneController::syncProgress() const { return _engine ? _engine->progress.value() : 0; }

void TagPaneController::importFromFolder(ActionScreen* screen, bool everyFile) {
  if (!_client) return;
  // Captures a copy of the guarded pointer and not `this`, so it may run after the controller has
  // gone; a destroyed engine turns it into a no-op.
  auto syncNow = [engine = _engine] {
    if (engine) engine->syncNow();
  };
  if (everyFile) Portation::importFilesFromFolder(screen, *_client, syncNow);
  else Portation::importFromFolder(screen, *_client, syncNow);
}

void TagPaneController::exportToFolder(ActionScreen* screen, const QString& label,
                                       const std::optional<QString>& scope) {
  if (_client) Portation::exportToFolder(screen, *_client, label, scope);
}

void TagPaneController::toggleCanopy(const QString& path) {
  if (_client) PinnedTagsStore::instance().toggle(path, *_client);
}
