#pragma once

#include <QWidget>

class SettingsContext;

// The settings section of the way to the knowledge packs.
class SettingsPacksSection : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsPacksSection(SettingsContext* ctx, QWidget* parent = nullptr);

 private:
  SettingsContext* _ctx;
};
