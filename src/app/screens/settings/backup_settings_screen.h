#pragma once

#include "app/state/backup_config_form.h"
#include "app/widgets/settings_page.h"

class BackupSettingsController;
class CorvelClient;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// "Backups": where the server copies the library continuously, a bucket the user owns at
// Amazon S3, Backblaze B2 or another S3-compatible store. Loads the settings, saves them
// in one request and closes on success.
class BackupSettingsScreen : public SettingsPage {
  Q_OBJECT
 public:
  explicit BackupSettingsScreen(CorvelClient* client, QWidget* parent = nullptr);

  void selectProvider(BackupConfigForm::Provider provider);
  void save();
  // The form as the fields hold it now.
  BackupConfigForm form() const;

 private:
  void load();
  void showForm();
  void showProvider();
  QLineEdit* field(const QString& objectName, QWidget* parent);

  BackupSettingsController* _backups;
  BackupConfigForm _loaded;

  QStackedWidget* _stack = nullptr;
  QLabel* _loadError = nullptr;
  QWidget* _formPage = nullptr;
  QLabel* _statusText = nullptr;
  QWidget* _statusIcons[2] = {nullptr, nullptr};
  QButtonGroup* _providers = nullptr;
  QLabel* _help = nullptr;
  QLabel* _bucketLabel = nullptr;
  QLabel* _keyLabel = nullptr;
  QLabel* _secretLabel = nullptr;
  QWidget* _regionRow = nullptr;
  QWidget* _endpointRow = nullptr;
  QWidget* _pathStyleRow = nullptr;
  QLineEdit* _endpoint = nullptr;
  QLineEdit* _region = nullptr;
  QLineEdit* _bucket = nullptr;
  QLineEdit* _path = nullptr;
  QLineEdit* _accessKey = nullptr;
  QLineEdit* _secret = nullptr;
  QCheckBox* _pathStyle = nullptr;
  QPushButton* _saveButton = nullptr;
  BackupConfigForm::Provider _provider = BackupConfigForm::Provider::s3;
};
