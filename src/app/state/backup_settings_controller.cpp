#include "app/state/backup_settings_controller.h"

#include "app/api/corvel_client.h"
#include "app/api/unauthorized.h"

BackupSettingsController::BackupSettingsController(CorvelClient* client, QObject* parent)
    : QObject(parent), _client(client) {}

void BackupSettingsController::load() {
  _client->getBackupConfig()
      .then(this, [this](const Json& document) { emit loaded(BackupConfigForm::fromDocument(document)); })
      .onFailed(this,
                [this](const Unauthorized&) {
                  emit loadFailed(QStringLiteral("Unauthorized — a write token is required."));
                })
      .onFailed(this, [this](const std::exception&) {
        emit loadFailed(QStringLiteral("Could not load backup settings."));
      });
}

void BackupSettingsController::save(const BackupConfigForm& form) {
  if (_saving) return;
  _saving = true;
  _client->setBackupConfig(form.toDocument())
      .then(this,
            [this] {
              _saving = false;
              emit saved();
            })
      .onFailed(this, [this](const std::exception&) {
        _saving = false;
        emit saveFailed();
      });
}
