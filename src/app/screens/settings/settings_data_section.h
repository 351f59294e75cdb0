#pragma once

#include <QWidget>

class SettingsContext;

// The settings section of backups, exports, restore and import, and the move between hostings.
class SettingsDataSection : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsDataSection(SettingsContext* ctx, QWidget* parent = nullptr);

 private:
  SettingsContext* _ctx;
};
