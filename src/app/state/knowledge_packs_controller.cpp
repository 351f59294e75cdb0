#include "app/state/knowledge_packs_controller.h"

#include <QFile>
#include <QFileInfo>

#include "app/api/api_exception.h"
#include "app/api/corvel_client.h"
#include "app/util/count_texts.h"

KnowledgePacksController::KnowledgePacksController(CorvelClient* client, QObject* parent)
    : QObject(parent), _client(client) {}

QString KnowledgePacksController::installLine(const QString& name, const PackInstall& counts) {
  return CountTexts::packInstallLine(name, counts.created, counts.updated, counts.skipped, counts.conflicts);
}

void KnowledgePacksController::reload() {
  _loading = true;
  _error.reset();
  emit changed();
  _client->listPackCatalog(_query)
      .then(this,
            [this](const QList<CatalogPack>& items) {
              _catalog = items;
              _loading = false;
              emit changed();
              loadInstalled(false);
            })
      .onFailed(this, [this](const std::exception&) {
        _loading = false;
        _error = QStringLiteral("Could not load packs.");
        emit changed();
        loadInstalled(true);
      });
}

void KnowledgePacksController::loadInstalled(bool catalogFailed) {
  _client->listInstalledPacks()
      .then(this,
            [this](const QList<InstalledPack>& items) {
              _installed = items;
              emit changed();
              emit reloaded();
            })
      .onFailed(this, [this, catalogFailed](const std::exception&) {
        // One line says it when both lists failed.
        if (!catalogFailed) _error = QStringLiteral("Could not load installed packs.");
        emit changed();
        emit reloaded();
      });
}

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
  _client->installPack(slug)
      .then(this, [this, slug](const PackInstall& counts) { finishAction(slug, counts); })
      .onFailed(this, [this](const ApiException& e) { failAction(e.message()); })
      .onFailed(this, [this](const std::exception&) { failAction(QStringLiteral("Install failed.")); });
}

void KnowledgePacksController::importFile(const QString& path) {
  if (_busy) return;
  QFile file(path);
  QByteArray bytes;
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
  _client->importPackFile(bytes, name)
      .then(this, [this, name](const PackInstall& counts) { finishAction(name, counts); })
      .onFailed(this, [this](const ApiException& e) { failAction(e.message()); })
      .onFailed(this, [this](const std::exception&) { failAction(QStringLiteral("Import failed.")); });
}
