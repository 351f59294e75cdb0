#pragma once

#include <QWidget>

class SettingsContext;

// The settings section of the agent tokens and the agent connection.
class SettingsAgentsSection : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsAgentsSection(SettingsContext* ctx, QWidget* parent = nullptr);

 private:
  SettingsContext* _ctx;
};
