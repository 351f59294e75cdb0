#pragma once

#include <QWidget>

class SettingsContext;

// The settings section of the appearance, editing and device preferences.
class SettingsGeneralSection : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsGeneralSection(SettingsContext* ctx, QWidget* parent = nullptr);

 private:
  SettingsContext* _ctx;
};
