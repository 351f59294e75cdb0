#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

class CorvelClient;
class QCheckBox;

// The server-wide switch for sharing and live collaboration. Its value is asked of the
// server the first time the row is shown (off without a server or when the ask fails);
// a change is sent at once, with the switch held until the server answers, and kept
// only when the server took it.
class SharingToggle : public QWidget {
  Q_OBJECT
 public:
  SharingToggle(CorvelClient* client, QWidget* parent = nullptr);

  QCheckBox* toggle() const { return _switch; }
  std::optional<bool> value() const { return _value; }
  bool busy() const { return _busy; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void load();
  void set(bool enabled);
  void showState();

  QPointer<CorvelClient> _client;
  QCheckBox* _switch = nullptr;
  std::optional<bool> _value;
  bool _busy = false;
  bool _loadStarted = false;
};
