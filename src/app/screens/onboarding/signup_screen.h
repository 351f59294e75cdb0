#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class CloudSignupController;
class CorvelClient;
class QLabel;
class QLineEdit;
class QPushButton;
class ThemedButton;
class QStackedWidget;
class QWidget;

// A page titled "Corvel Cloud": signs up for a cloud library and connects this device to it (saved, recorded in the library registry, the callback told). Tells `done` when the user leaves its last step; closing it earlier tells nothing.
// Closing the page deletes it; an opener that waits for it watches destroyed().
class SignupScreen : public QWidget {
  Q_OBJECT
 public:
  SignupScreen(CorvelClient* client, std::function<void()> onConfigChanged, QWidget* parent = nullptr);

  static constexpr int kCheckDelayMs = 450;
  enum class Step { form, verify, done };
  Step step() const { return _step; }
  // The handle the address field stands for: trimmed, lower-cased.
  QString handle() const;

 signals:
  void done();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* formBody();
  QWidget* verifyBody();
  QWidget* successBody();
  void onHandleChanged();
  void checkHandle(const QString& handle);
  void submit();
  void resend();
  void verify();
  void setStep(Step step);
  void setBusy(bool busy);
  void setError(const QString& message);
  void refreshHandleStatus();

  CloudSignupController* _signup;
  QString _cloudDomain;
  QLineEdit* _code = nullptr;
  QLineEdit* _email = nullptr;
  QLineEdit* _address = nullptr;
  QLineEdit* _verification = nullptr;
  QTimer _checkTimer;
  bool _checking = false;
  std::optional<bool> _available;
  QString _reason;
  Step _step = Step::form;
  bool _busy = false;
  // The code asked for again: the page stays on its step.
  bool _resending = false;
  QString _shownAddress;
  bool _toldDone = false;

  QStackedWidget* _steps = nullptr;
  QLabel* _addressError = nullptr;
  QLabel* _availableLine = nullptr;
  QWidget* _statusSpinner = nullptr;
  QLabel* _statusIcon = nullptr;
  QLabel* _formError = nullptr;
  QLabel* _verifyError = nullptr;
  QLabel* _verifyIntro = nullptr;
  QLabel* _successText = nullptr;
  ThemedButton* _send = nullptr;
  ThemedButton* _verifyButton = nullptr;
  QPushButton* _resendButton = nullptr;
  QPushButton* _changeEmail = nullptr;
};
