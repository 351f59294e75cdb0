/*
 * Runs the pack requests against the server and keeps their outcome as state that listeners read
 * after changed(). reload() asks for the catalog and then, whether that worked or not, for the
 * installed packs, and reloaded() marks the end of the pair. An install or an import holds _busy
 * while its request runs; success stores the result line and reloads both lists, failure stores
 * one error line and leaves the lists alone.
 */
#include "app/state/knowledge_packs_controller.h"

#include <QFile>
#include <QFileInfo>

#include "app/api/api_exception.h"
#include "app/api/corvel_client.h"
#include "app/util/count_texts.h"
#include "app/util/futures.h"

KnowledgePacksController::KnowledgePacksController(CorvelClient* client, QObject* parent)
    : QObject(parent), _client(client) {}

QString KnowledgePacksController::installLine(const QString& name, const PackInstall& counts) {
  return CountTexts::packInstallLine(name, counts.created, counts.updated, counts.skipped, counts.conflicts);
}

// Clears the last error but keeps the result line, so the text set by finishAction() survives the
// reload it starts. The old catalog stays in place until a new one arrives, and also when the
// request fails.
void KnowledgePacksController::reload() {
  _loading = true;
  _error.reset();
  emit changed();
  Futures::onFailed(Futures::then(_client->listPackCatalog(_query), this,
                                  [this](const QList<CatalogPack>& items) {
                                    _catalog = items;
                                    _loading = false;
                                    emit changed();
                                    loadInstalled(false);
                                  }),
                    this, [this](const std::exception&) {
                      _loading = false;
                      _error = QStringLiteral("Could not load packs.");
                      emit changed();
                      loadInstalled(true);
                    });
}

void KnowledgePacksController::loadInstalled(bool catalogFailed) {
  Futures::onFailed(Futures::then(_client->listInstalledPacks(), this,
                                  [this](const QList<InstalledPack>& items) {
                                    _installed = items;
                                    emit changed();
                                    emit reloaded();
                                  }),
                    this, [this, catalogFailed](const std::exception&) {
                      // One line says it when both lists failed.
                      if (!catalogFailed) _error = QStringLiteral("Could not load installed packs.");
                      emit changed();
                      emit reloaded();
                    });
}

// The busy flag drops before the reload, so a new install may start while the lists are still
// loading.
void KnowledgePacksController::finishAction(const QString& name, const PackInstall& counts) {
  _result = installLine(name, counts);
  _busy = false;
  reload();
}

void KnowledgePacksController::failAction(const QString& message) {
  _error = message;
  _busy = false;
  emit changed();
}

void KnowledgePacksController::install(const QString& slug) {
  if (_busy || slug.isEmpty()) return;
  _busy = true;
  _error.reset();
  _result.reset();
  emit changed();
  // The handlers nest so that an ApiException is met first and shows its own message; what is left
  // reaches the outer one, which has a fixed text.
  Futures::onFailed(Futures::onFailed(Futures::then(_client->installPack(slug), this,
                                                    [this, slug](const PackInstall& counts) {
                                                      finishAction(slug, counts);
                                                    }),
                                      this, [this](const ApiException& e) { failAction(e.message()); }),
                    this, [this](const std::exception&) { failAction(QStringLiteral("Install failed.")); });
}

void KnowledgePacksController::importFile(const QString& path) {
  if (_busy) return;
  QFile file(path);
  QByteArray bytes;
  // A file that cannot be opened and one that is empty both leave `bytes` empty, so one check
  // covers the two. It runs before _busy is set, so there is no flag to undo.
  if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
  if (bytes.isEmpty()) {
    _error = QStringLiteral("Could not read that file.");
    emit changed();
    return;
  }
  const QString name = QFileInfo(path).fileName();
  _busy = true;
  _error.reset();
  _result.reset();
  emit changed();
  Futures::onFailed(Futures::onFailed(Futures::then(_client->importPackFile(bytes, name), this,
                                                    [this, name](const PackInstall& counts) {
                                                      finishAction(name, counts);
                                                    }),
                                      this, [this](const ApiException& e) { failAction(e.message()); }),
                    this, [this](const std::exception&) { failAction(QStringLiteral("Import failed.")); });
}
