#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "app/models/cloud_account.h"

class CorvelClient;

// The conversation behind signing up for a cloud library: whether an address is free, the
// start that e-mails a code (or the one-step sign-up when the service cannot verify e-mail
// now), the verification, and the connection it hands over saved and recorded in the
// library registry. Answers after the controller went are dropped; a saving begun runs to
// its end on the client.
class CloudSignupController : public QObject {
  Q_OBJECT
 public:
  CloudSignupController(CorvelClient* client, std::function<void()> onConfigChanged,
                        QObject* parent = nullptr);

  // The cloud service's domain, "" without a client.
  QString cloudDomain() const;
  // Whether there is a service to ask about an address.
  bool canCheck() const { return _client != nullptr; }
  // Answers with handleChecked() or handleCheckFailed(); nothing without a client.
  void checkHandle(const QString& handle);
  // Answers with codeSent(), or after the one-step sign-up with connected(); else failed().
  void start(const QString& code, const QString& email, const QString& handle);
  // Answers with connected() or failed().
  void verify(const QString& email, const QString& code);

 signals:
  void handleChecked(const QString& handle, bool available, const QString& reason);
  void handleCheckFailed(const QString& handle);
  void codeSent();
  // The address to show the user.
  void connected(const QString& address);
  // What to tell the user.
  void failed(const QString& message);

 private:
  void connectWith(const CloudConnection& answer);
  // From a failure handler.
  void fail();

  CorvelClient* _client;
  std::function<void()> _onConfigChanged;
};
