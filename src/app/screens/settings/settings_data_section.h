#pragma once

#include <QWidget>

class SettingsContext;

// The settings section of backups, exports, restore and import, and the move between hostings.
class SettingsDataSection : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsDataSection(SettingsContext* ctx, QWidget* parent = nullptr);

 private:
  // The bucket and move tiles follow what is known of the hosting.
  void showHosting();

  SettingsContext* _ctx;
  QWidget* _bucketTile = nullptr;
  QWidget* _bucketGap = nullptr;
  QWidget* _toCloudTile = nullptr;
  QWidget* _toSelfTile = nullptr;
};
