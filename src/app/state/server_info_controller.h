#pragma once

#include <QObject>
#include <QString>
#include <optional>

class CorvelClient;

// What the settings show of the connected server: its version, the inbox e-mail address
// (and its regeneration) and how it is hosted. Loads that need a server do nothing while the client is
// unconfigured; answers after the controller is gone are dropped.
class ServerInfoController : public QObject {
  Q_OBJECT
 public:
  explicit ServerInfoController(CorvelClient* client, QObject* parent = nullptr);

  // The server's version text, or "".
  QString daemonVersion() const { return _daemonVersion; }
  // The inbox e-mail address: known exactly when non-empty.
  bool hasInbox() const { return _hasInbox; }
  QString inboxAddress() const { return _inboxAddress; }
  void setInboxAddress(const QString& address);
  std::optional<bool> managed() const { return _managed; }
  QString account() const { return _account; }

  void loadDaemonVersion();
  void loadEmail();
  void loadHostingInfo();

  // A new inbox address replaces the one in use, which stops working at once.
  void regenerateInbox();
  bool regeneratingInbox() const { return _regenerating; }

 signals:
  void changed();
  void notice(const QString& text);

 private:
  bool configured() const;

  CorvelClient* _client;
  QString _daemonVersion;
  bool _hasInbox = false;
  QString _inboxAddress;
  std::optional<bool> _managed;
  QString _account;
  bool _regenerating = false;
};
