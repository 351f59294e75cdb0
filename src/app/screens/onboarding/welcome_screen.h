#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class CorvelClient;
class LocalStore;

// The first-run screen, a plain one: a greeting and the way on to the main window.
class WelcomeScreen : public QWidget {
  Q_OBJECT
 public:
  WelcomeScreen(CorvelClient* client, std::shared_ptr<LocalStore> store, std::function<void()> onConfigChanged,
                std::function<void()> onFinished, QWidget* parent = nullptr);

 private:
  CorvelClient* _client;
  std::shared_ptr<LocalStore> _store;
  std::function<void()> _onConfigChanged;
  std::function<void()> _onFinished;
};
