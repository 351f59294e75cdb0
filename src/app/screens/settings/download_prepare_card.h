#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "app/state/prepared_download.h"
#include "app/util/app_icons.h"

class CorvelClient;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The card that gets a full backup or an export of the library: a tap has the server build
// it (with its progress), then "Download" asks where to save it and the app fetches it
// itself, with progress in bytes and a way to cancel.
class DownloadPrepareCard : public QWidget {
  Q_OBJECT
 public:
  DownloadPrepareCard(CorvelClient* client, PrepareKind kind, const QString& title, const QString& subtitle,
                      AppIcon icon, QWidget* parent = nullptr);

  PreparedDownload* build() const { return _build; }

  // Where the Save dialog is asked; `done` gets the chosen path, or none.
  using SaveChooser = std::function<void(QWidget* anchor, const QString& suggestedPath,
                                         std::function<void(std::optional<QString>)> done)>;
  static void setSaveChooserForTesting(SaveChooser chooser);

 private:
  void refresh();
  void showFace(QWidget* face);
  void startDownload();
  void onDownloadProgress(qint64 received, qint64 total);
  void endDownload();
  void notify(const QString& text);

  PreparedDownload* _build;
  QVBoxLayout* _faces = nullptr;
  QWidget* _idle = nullptr;
  QWidget* _building = nullptr;
  QWidget* _ready = nullptr;
  QWidget* _error = nullptr;
  QLabel* _buildingStatus = nullptr;
  QLabel* _fileName = nullptr;
  QLabel* _details = nullptr;
  QLabel* _errorText = nullptr;
  QPushButton* _downloadButton = nullptr;
  QWidget* _progressRow = nullptr;
  QProgressBar* _progress = nullptr;
  QLabel* _progressText = nullptr;
};
