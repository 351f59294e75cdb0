#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class CorvelClient;

// The connection the client holds, as the screens read it: whether a server is saved, its
// address and the cloud service's domain, and a signal for every new connection saved.
// It follows the client it was given; once that has gone it reads as unconfigured.
class ClientConnection : public QObject {
  Q_OBJECT
 public:
  explicit ClientConnection(CorvelClient* client, QObject* parent = nullptr);
  ~ClientConnection() override;

  // The client, for the controllers a screen makes; null once it has gone.
  CorvelClient* client() const;
  // A server address and token are saved.
  bool configured() const;
  // The server's address as saved now, "" when none.
  QString baseUrl() const;
  // The domain of the hosted cloud service, "" without a client.
  QString cloudDomain() const;

 signals:
  // A base address and token were saved (also the same ones again).
  void saved();

 private:
  QPointer<CorvelClient> _client;
};
