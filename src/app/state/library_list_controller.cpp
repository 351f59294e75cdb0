/*
 * Lists the recorded libraries and carries out a switch or a removal in steps that may outlive the
 * controller. Both moves change the registry, save the matching connection through the client, and
 * then tell the listeners in a fixed order: connectionChanged(), the notice, busyChanged(false),
 * moved(). The steps use the client as their context and a guarded pointer to the controller, so
 * the work goes on without it and only the signals are skipped.
 */
#include "app/state/library_list_controller.h"

#include <QFile>

#include "app/api/corvel_client.h"
#include "app/api/sync_engine.h"
#include "app/data/local_store.h"
#include "app/services/libraries.h"
#include "app/state/library_session.h"
#include "app/util/futures.h"

LibraryListController::LibraryListController(CorvelClient* client, SyncEngine* engine, QObject* parent)
    : QObject(parent), _client(client), _engine(engine) {
  if (client) connect(client, &CorvelClient::configSaved, this, &LibraryListController::listChanged);
  // A library is recorded after its connection is saved (and the first one after the
  // library has reloaded): the list follows the registry itself.
  connect(&LibraryRegistry::instance(), &LibraryRegistry::changed, this, &LibraryListController::listChanged);
}

QList<CorvelLibrary> LibraryListController::libraries() const { return Libraries::all(Libraries::registryStore()); }

QString LibraryListController::currentId() const {
  // A missing id becomes an empty string, so absent and empty ids both fall through to the base
  // URL.
  QString current = Libraries::currentId(Libraries::registryStore()).value_or(QString());
  if (current.isEmpty() && _client) current = _client->baseUrl().trimmed();
  return current;
}

void LibraryListController::switchTo(const CorvelLibrary& library) {
  CorvelClient* client = _client;
  if (!client) return;
  emit busyChanged(true);
  QPointer<LibraryListController> self(this);
  // The registry is told before the connection is saved, because configSaved is passed on as
  // listChanged(), and a listener that then asks for currentId() should get the new library.
  Libraries::setCurrent(library.id());
  Futures::onFailed(Futures::then(client->saveConfig(library.host(), library.token()), client,
                                  [self, library] {
                                    if (!self) return;
                                    emit self->connectionChanged();
                                    emit self->notice(QStringLiteral("Switched to ") + library.label());
                                    emit self->busyChanged(false);
                                    emit self->moved();
                                  }),
                    client, [self] {
                      if (self) emit self->busyChanged(false);
                    });
}

int LibraryListController::unsyncedEdits(const CorvelLibrary& library) {
  try {
    const QString path = LocalStore::documentsDirectory() + QLatin1Char('/') + library.dbFile();
    if (!QFile::exists(path)) return 0;
    std::unique_ptr<LocalStore> reader = LocalStore::openConnection(path, LocalStore::Access::read);
    // Notes and tasks add up, so 2 dirty notes and 1 dirty task give 3.
    return int(reader->dirtyNotePayloads().size() + reader->dirtyTaskPayloads().size());
  } catch (const std::exception&) {
    return 0;
  }
}

void LibraryListController::remove(const CorvelLibrary& library) {
  CorvelClient* client = _client;
  emit busyChanged(true);
  const QString file = library.dbFile();
  // Worked out before the removal starts, since the current library may be another one once the
  // registry has changed.
  const bool open = file == LibrarySession::databaseFile(Libraries::registryStore());
  QPointer<LibraryListController> self(this);
  QPointer<SyncEngine> engine(_engine);
  Futures::then(Libraries::remove(library.id()), client,
                [self, client, file, open, engine, library](const std::optional<CorvelLibrary>& next) {
                  // Nothing may write the open copy while its file goes.
                  if (open && engine) engine->stopMerges();
                  LocalStore::deleteDatabaseFile(file);
                  // Without a next library both strings are empty and are saved as they are, which
                  // replaces the removed library's connection.
                  const QString host = next ? next->host() : QString();
                  const QString token = next ? next->token() : QString();
                  auto finish = [self, library] {
                    if (!self) return;
                    emit self->connectionChanged();
                    emit self->notice(QStringLiteral("Removed ") + library.label() +
                                      QStringLiteral(" from this device"));
                    emit self->busyChanged(false);
                    emit self->moved();
                  };
                  Futures::onFailed(Futures::then(client->saveConfig(host, token), client, finish), client,
                                    [self] {
                                      if (self) emit self->busyChanged(false);
                                    });
                });
}
