#pragma once

#include <QWidget>
#include <functional>

class CorvelClient;

// A page titled "Corvel Cloud": signs up for a cloud library and connects this device to it (saved, recorded in the library registry, the callback told). Tells `done` when the user leaves its last step; closing it earlier tells nothing.
// Closing the page deletes it; an opener that waits for it watches destroyed().
class SignupScreen : public QWidget {
  Q_OBJECT
 public:
  SignupScreen(CorvelClient* client, std::function<void()> onConfigChanged, QWidget* parent = nullptr);
 signals:
  void done();

 private:
  CorvelClient* _client;
  std::function<void()> _onConfigChanged;
};
