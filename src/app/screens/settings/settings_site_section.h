#pragma once

#include <QWidget>

class SettingsContext;

// The settings section of the public site, the profile agents read and the inbox address.
class SettingsSiteSection : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsSiteSection(SettingsContext* ctx, QWidget* parent = nullptr);

 private:
  SettingsContext* _ctx;
};
