#pragma once

#include "app/widgets/settings_page.h"

class CorvelClient;
class LibraryRestoreController;
class QLabel;
class QProgressBar;
class QPushButton;
namespace DataParts {
class Frame;
}

// "Restore or import": replaces the server's library from a full backup (uploaded in
// chunks) or merges in the notes of an export. `emphasis` draws the Replace card in the
// error colour, as the move between hostings asks for.
class RestoreImportScreen : public SettingsPage {
  Q_OBJECT
 public:
  RestoreImportScreen(CorvelClient* client, bool emphasis, QWidget* parent = nullptr);

  // Replace after the confirmation (the file is asked for next).
  void replaceFromBackup();
  void mergeFromExport();

 signals:
  // A replace was committed on the server.
  void replaced();
  // A replace ended without being committed.
  void replaceFailed(const QString& message);

 private:
  void refresh();

  LibraryRestoreController* _restore;

  DataParts::Frame* _replaceCard = nullptr;
  QPushButton* _replaceButton = nullptr;
  QWidget* _replaceDone = nullptr;
  QWidget* _uploadRow = nullptr;
  QLabel* _uploadText = nullptr;
  QProgressBar* _uploadBar = nullptr;
  QPushButton* _mergeButton = nullptr;
  QWidget* _mergeBusy = nullptr;
  QWidget* _mergeDone = nullptr;
  QLabel* _mergeText = nullptr;
  QWidget* _errorBox = nullptr;
  QLabel* _errorText = nullptr;
};
