#pragma once

#include <QWidget>

class SettingsContext;

// The settings section of the device tokens and the pairing code.
class SettingsDevicesSection : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsDevicesSection(SettingsContext* ctx, QWidget* parent = nullptr);

  // Pushes the page that shows this device's pairing code for another device.
  static void showPairingCode(SettingsContext* ctx);

 private:
  SettingsContext* _ctx;
};
