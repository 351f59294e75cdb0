#pragma once

#include <QObject>
#include <QString>

#include "app/models/cloud_account.h"

class CorvelClient;

// The conversation behind setting up a server on the user's own hardware: the permanent
// host reserved on the cloud service, then the SHA-256 of the install script read from the
// same service for the install commands to check. Answers after the controller went are
// dropped.
class SelfHostController : public QObject {
  Q_OBJECT
 public:
  explicit SelfHostController(CorvelClient* client, QObject* parent = nullptr);

  // Where the install commands download the script from.
  QString installScriptUrl() const;
  // Answers with reserved() (and, for a complete reservation, checksumRead() once the
  // script was read) or failed().
  void reserve();

 signals:
  // Parts the answer did not hold are missing.
  void reserved(const SelfHostReservation& reservation);
  // What to tell the user.
  void failed(const QString& message);
  // Not told when the script cannot be read: the commands then print its checksum.
  void checksumRead(const QString& sha256);

 private:
  void readChecksum();

  CorvelClient* _client;
};
