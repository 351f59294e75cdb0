#pragma once

#include <QObject>
#include <QString>

#include "app/state/backup_config_form.h"

class CorvelClient;

// The conversation behind "Backups": reads the server's bucket settings into a form and
// writes a form back in one request. Each answer is a signal; an answer that comes after
// the controller went is dropped.
class BackupSettingsController : public QObject {
  Q_OBJECT
 public:
  explicit BackupSettingsController(CorvelClient* client, QObject* parent = nullptr);

  void load();
  // Ignored while a save is under way.
  void save(const BackupConfigForm& form);
  bool saving() const { return _saving; }

 signals:
  void loaded(const BackupConfigForm& form);
  // What to tell the user: a token without the right to write, or any other failure.
  void loadFailed(const QString& message);
  void saved();
  void saveFailed();

 private:
  CorvelClient* _client;
  bool _saving = false;
};
