#pragma once

#include <QWidget>
#include <functional>

class CorvelClient;
class SyncEngine;

// The settings screen, in a plain stand-in until the settings themselves land: a full page
// pushed on a navigator that offers only the way back.
class SettingsScreen : public QWidget {
  Q_OBJECT
 public:
  SettingsScreen(CorvelClient* client, SyncEngine* engine, std::function<void()> onConfigChanged,
                 QWidget* parent = nullptr);

 private:
  CorvelClient* _client;
  SyncEngine* _engine;
  std::function<void()> _onConfigChanged;
};
