#pragma once

#include <QWidget>
#include <functional>

class CorvelClient;

// A page that sets up a server on the user's own hardware with a permanent host and pairs this device with it (saved, recorded in the library registry, the callback told); tells `done` when finished.
// Closing the page deletes it; an opener that waits for it watches destroyed().
class SelfHostSetupScreen : public QWidget {
  Q_OBJECT
 public:
  SelfHostSetupScreen(CorvelClient* client, std::function<void()> onConfigChanged, QWidget* parent = nullptr);
 signals:
  void done();

 private:
  CorvelClient* _client;
  std::function<void()> _onConfigChanged;
};
