#pragma once

#include <QWidget>
#include <functional>

class CloudClaimController;
class CorvelClient;
class QLabel;
class QLineEdit;
class QPushButton;
class ThemedButton;

// A page that claims a library the cloud service prepared (e-mail, code, address): saved, recorded in the library registry, the callback told; tells `claimed` before it closes.
// Closing the page deletes it; an opener that waits for it watches destroyed().
class ClaimScreen : public QWidget {
  Q_OBJECT
 public:
  ClaimScreen(CorvelClient* client, std::function<void()> onConfigChanged, QWidget* parent = nullptr);
 signals:
  void claimed();

 private:
  void submit();
  void setBusy(bool busy);
  void setError(const QString& message);

  CloudClaimController* _claiming;
  QLineEdit* _email = nullptr;
  QLineEdit* _code = nullptr;
  QLineEdit* _address = nullptr;
  QLabel* _error = nullptr;
  ThemedButton* _claim = nullptr;
  bool _busy = false;
};
