/*
 * Passes the editor screens' requests on to the client, the sync engine, the library store and the
 * services, and turns failed uploads and failed playback into text for the user. The client and
 * the engine are guarded pointers that turn null when their objects are destroyed, so the calls
 * that use them test them first and otherwise do nothing or hand back an empty value. The store is
 * shared and lives at least as long as this object.
 */
#include "app/state/editor_backend.h"

#include "app/api/api_exception.h"
#include "app/api/corvel_client.h"
#include "app/api/sync_engine.h"
#include "app/api/unauthorized.h"
#include "app/data/local_store.h"
#include "app/services/file_ingest.h"
#include "app/services/media_links.h"
#include "app/services/portation.h"
#include "app/services/read_aloud.h"
#include "app/util/futures.h"

EditorBackend::EditorBackend(CorvelClient* client, SyncEngine* engine, std::shared_ptr<LocalStore> store,
                             QObject* parent)
    : QObject(parent), _client(client), _engine(engine), _store(std::move(store)) {
  if (engine) connect(engine, &SyncEngine::synced, this, &EditorBackend::synced);
}

CorvelClient* EditorBackend::client() const { return _client; }
SyncEngine* EditorBackend::engine() const { return _engine; }

QString EditorBackend::libraryPath() const { return _store ? _store->filePath() : QString(); }

bool EditorBackend::serverConfigured() const { return _client && _client->isConfigured(); }

std::function<void()> EditorBackend::kicker() const {
  if (!_engine) return {};
  // Captures a copy of the guarded pointer instead of `this`; the copy turns null by itself when
  // the engine is destroyed.
  return [engine = _engine] {
    if (engine) engine->kickAfterLocalWrite();
  };
}

void EditorBackend::upload(const QByteArray& bytes, const QString& type, const QString& name,
                           const QString& noteId, std::function<void(std::optional<Asset>, QString)> done) {
  const QString failed = QStringLiteral("Could not upload the attachment.");
  // Without a client `done` runs before upload() returns; otherwise it runs later, so callers must
  // cope with both orders.
  if (!_client) return done(std::nullopt, failed);
  Futures::then(_client->uploadAsset(bytes, type, name, noteId), this, [done, failed](QFuture<Asset> f) {
    try {
      done(f.result(), QString());
    } catch (const Unauthorized&) {
      // This handler has to stand before the general one, which would otherwise give its own text
      // to any exception derived from std::exception.
      done(std::nullopt, QStringLiteral("Unauthorized — check your token in Settings."));
    } catch (const std::exception&) {
      done(std::nullopt, failed);
    }
  });
}

bool EditorBackend::importAsNotes(QList<IngestFile> files, ActionScreen* messages, std::optional<QString> tag,
                                  std::function<void(const Note&)> onFirst, int tooLarge) {
  if (!_client) return false;
  FileIngest::createNotes(*_client, messages, _engine, std::move(files), std::move(onFirst), std::move(tag),
                          tooLarge);
  return true;
}

QFuture<std::optional<QString>> EditorBackend::openAttachment(const QString& path, const QString& name,
                                                              const QRect& origin) {
  const QString baseUrl = _client ? _client->baseUrl() : QString();
  const QString token = _client ? _client->token() : QString();
  return openOrShareAttachment(path, baseUrl, name, origin, token);
}

void EditorBackend::readAloud(const QString& noteId, std::function<void(const QString&)> failed) {
  if (!_client) return;
  Futures::then(ReadAloud::instance().play(*_client, noteId), this, [failed](QFuture<void> playing) {
    try {
      // A QFuture<void> has no result to fetch; waiting on it is what rethrows the exception
      // stored by the playback.
      playing.waitForFinished();
    } catch (const ApiException& e) {
      failed(e.message());
    } catch (const Unauthorized& e) {
      failed(e.message());
    } catch (...) {
      failed(QStringLiteral("Could not read this note aloud."));
    }
  });
}

std::optional<QFuture<nlohmann::ordered_json>> EditorBackend::indexStatus(const QString& noteId) {
  // serverConfigured() also tests the pointer for null, which is why the next line may use it
  // untested.
  if (!serverConfigured()) return std::nullopt;
  return _client->noteIndexStatus(noteId);
}

void EditorBackend::exportNote(ActionScreen* messages, const QString& noteId) {
  if (!_client) return;
  Portation::exportToFolder(messages, *_client, QStringLiteral("this note"),
                            QStringLiteral("note:") + noteId);
}
