#pragma once

#include <QWidget>
#include <optional>

class CorvelClient;
class QCheckBox;
class SharingSwitchController;

// The server-wide switch for sharing and live collaboration. Its value is asked of the
// server the first time the row is shown (off without a server or when the ask fails);
// a change is sent at once, with the switch held until the server answers, and kept
// only when the server took it.
class SharingToggle : public QWidget {
  Q_OBJECT
 public:
  SharingToggle(CorvelClient* client, QWidget* parent = nullptr);

  QCheckBox* toggle() const { return _switch; }
  std::optional<bool> value() const;
  bool busy() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showState();

  SharingSwitchController* _sharing;
  QCheckBox* _switch = nullptr;
  bool _loadStarted = false;
};
