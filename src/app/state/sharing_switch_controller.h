#pragma once

#include <QObject>
#include <QPointer>
#include <optional>

class CorvelClient;

// The conversation behind the server-wide switch for sharing and live collaboration: its
// value, asked once (off without a server or when the ask fails), and a change, kept only
// when the server took it.
class SharingSwitchController : public QObject {
  Q_OBJECT
 public:
  explicit SharingSwitchController(CorvelClient* client, QObject* parent = nullptr);

  // None until the first ask has answered.
  std::optional<bool> value() const { return _value; }
  // A change is waiting for the server.
  bool busy() const { return _busy; }

  void load();
  void set(bool enabled);

 signals:
  void changed();
  // A change did not reach the server.
  void setFailed();

 private:
  void fail();

  QPointer<CorvelClient> _client;
  std::optional<bool> _value;
  bool _busy = false;
};
