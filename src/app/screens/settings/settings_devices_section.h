#pragma once

#include <QWidget>

class SettingsContext;

// The settings section of the device tokens and the pairing code.
class SettingsDevicesSection : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsDevicesSection(SettingsContext* ctx, QWidget* parent = nullptr);

 private:
  SettingsContext* _ctx;
};
