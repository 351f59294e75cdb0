#pragma once

#include <QWidget>
#include <functional>

class CorvelClient;
class SyncEngine;

// The settings screen, a plain one: a full page with a title and a way back. It saves
// nothing and so never runs the action.
class SettingsScreen : public QWidget {
  Q_OBJECT
 public:
  SettingsScreen(CorvelClient* client, SyncEngine* engine, std::function<void()> onConfigChanged,
                 QWidget* parent = nullptr);

  // Shows the page over the whole window of `context`, following its size, until Back.
  void showOver(QWidget* context);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  CorvelClient* _client;
  SyncEngine* _engine;
  std::function<void()> _onConfigChanged;
};
