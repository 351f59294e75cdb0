#pragma once

#include <QWidget>
#include <functional>

class CorvelClient;

// A page that claims a library the cloud service prepared (e-mail, code, address): saved, recorded in the library registry, the callback told; tells `claimed` before it closes.
// Closing the page deletes it; an opener that waits for it watches destroyed().
class ClaimScreen : public QWidget {
  Q_OBJECT
 public:
  ClaimScreen(CorvelClient* client, std::function<void()> onConfigChanged, QWidget* parent = nullptr);
 signals:
  void claimed();

 private:
  CorvelClient* _client;
  std::function<void()> _onConfigChanged;
};
