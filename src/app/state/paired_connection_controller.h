#pragma once

#include <QObject>
#include <QString>
#include <functional>

class CorvelClient;

// Connects this device to the server a pairing link named: the connection saved, the
// library recorded in the registry, the callback told. Once begun the saving runs to its
// end on the client; when the controller went meanwhile its answer is dropped.
class PairedConnectionController : public QObject {
  Q_OBJECT
 public:
  PairedConnectionController(CorvelClient* client, std::function<void()> onConfigChanged,
                             QObject* parent = nullptr);

  // Whether this device has a server saved.
  bool configured() const;
  // Answers with connected() or failed().
  void connectTo(const QString& host, const QString& token);

 signals:
  void connected();
  void failed();

 private:
  CorvelClient* _client;
  std::function<void()> _onConfigChanged;
};
