#pragma once

#include <QPointer>
#include <functional>

#include "app/widgets/settings_page.h"

class CorvelClient;
class HostingConnectionController;
class QLabel;
class QPushButton;
class RestoreImportScreen;

// The guided move of a library between the cloud service and the user's own server, in
// three steps: download a full backup here, connect this device to the new home, restore
// the backup there. Nothing is deleted from the old home. When the restore into the new
// home does not commit, the device is connected back to the home it was on when the
// guide opened, so it never stays on a server without the library.
class MoveHostingScreen : public SettingsPage {
  Q_OBJECT
 public:
  MoveHostingScreen(CorvelClient* client, bool toCloud, std::function<void()> onConfigChanged,
                    QWidget* parent = nullptr);

  void openNewHome();
  RestoreImportScreen* openRestore();

 private:
  void onRestoreFailed();

  CorvelClient* _client;
  HostingConnectionController* _hosting;
  bool _toCloud;
  std::function<void()> _onConfigChanged;
  // The home this device was on when the guide opened.
  QString _oldBaseUrl;
  QString _oldToken;
  QLabel* _fallbackNote = nullptr;
  QPushButton* _restoreButton = nullptr;
};
