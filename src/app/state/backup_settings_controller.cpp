/*
 * Loads and saves the bucket backup settings and reports the answers as signals. load() sorts
 * failures into two messages, while save() reports them without one. _saving keeps a second save
 * from starting before the first has answered.
 */
#include "app/state/backup_settings_controller.h"

#include "app/api/corvel_client.h"
#include "app/api/unauthorized.h"
#include "app/util/futures.h"

BackupSettingsController::BackupSettingsController(CorvelClient* client, QObject* parent)
    : QObject(parent), _client(client) {}

void BackupSettingsController::load() {
  // The Unauthorized handler sits nearest the request and so sees a failure first; what it does
  // not take passes on to the general handler outside.
  Futures::onFailed(
      Futures::onFailed(Futures::then(_client->getBackupConfig(), this,
                                      [this](const Json& document) {
                                        emit loaded(BackupConfigForm::fromDocument(document));
                                      }),
                        this,
                        [this](const Unauthorized&) {
                          emit loadFailed(QStringLiteral("Unauthorized — a write token is required."));
                        }),
      this,
      [this](const std::exception&) { emit loadFailed(QStringLiteral("Could not load backup settings.")); });
}

void BackupSettingsController::save(const BackupConfigForm& form) {
  if (_saving) return;
  _saving = true;
  Futures::onFailed(Futures::then(_client->setBackupConfig(form.toDocument()), this,
                                  [this] {
                                    // Cleared before the signal, so a slot of saved() can start
                                    // the next save at once.
                                    _saving = false;
                                    emit saved();
                                  }),
                    this, [this](const std::exception&) {
                      _saving = false;
                      emit saveFailed();
                    });
}
