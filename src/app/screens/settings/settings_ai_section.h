#pragma once

#include <QWidget>

class SettingsContext;

// The settings section of the AI features and the read-aloud voice.
class SettingsAiSection : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsAiSection(SettingsContext* ctx, QWidget* parent = nullptr);

 private:
  SettingsContext* _ctx;
};
