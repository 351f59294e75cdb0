#pragma once

#include <QObject>
#include <QString>
#include <functional>

class CorvelClient;

// The conversation behind claiming a library the cloud service prepared: the claim, then
// the connection it hands over saved and recorded in the library registry. Both run to
// their end on the client when the controller goes meanwhile; only its answer is dropped.
class CloudClaimController : public QObject {
  Q_OBJECT
 public:
  CloudClaimController(CorvelClient* client, std::function<void()> onConfigChanged,
                       QObject* parent = nullptr);

  // The cloud service's domain, "" without a client.
  QString cloudDomain() const;
  // Answers with claimed() or failed().
  void claim(const QString& address, const QString& code, const QString& email);

 signals:
  void claimed();
  // What to tell the user.
  void failed(const QString& message);

 private:
  CorvelClient* _client;
  std::function<void()> _onConfigChanged;
};
