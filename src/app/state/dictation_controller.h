#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "app/models/note.h"

class CorvelClient;

// Sends a recording to the server, which makes a note of what was said. Every send ends
// in dictated() or failed(); answers after the controller is gone are dropped.
class DictationController : public QObject {
  Q_OBJECT
 public:
  explicit DictationController(CorvelClient* client, QObject* parent = nullptr);

  // There is a client to send to.
  bool canSend() const { return !_client.isNull(); }
  void send(const QByteArray& audio, const QString& fileName, const QByteArray& contentType);

 signals:
  void dictated(const Note& note);
  // `message`: the server's own words for the failure; none when it gave none.
  void failed(const std::optional<QString>& message);

 private:
  QPointer<CorvelClient> _client;
};
