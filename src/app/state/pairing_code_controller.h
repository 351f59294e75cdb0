#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include "app/models/pairing_code.h"

class CorvelClient;

// The conversation behind showing a pairing code: mints a full-access token for the new
// device and makes the code of it. A minted token that was never used does not stay
// behind: when the controller goes and the link was never handed on, the server's token
// list is read and the token revoked unless the list shows it used. A mint answer that
// comes after the controller went is revoked the same way; once it went before the token
// was asked for, none is made.
class PairingCodeController : public QObject {
  Q_OBJECT
 public:
  static constexpr auto kTokenLabel = "Paired device";

  explicit PairingCodeController(CorvelClient* client, QObject* parent = nullptr);
  ~PairingCodeController() override;

  // Answers with ready() or failed().
  void mint();
  // The link was handed on (copied) and may be used long after: its token stays.
  void keep() { _kept = true; }

 signals:
  void ready(const PairingCode& code);
  // What to tell the user.
  void failed(const QString& message);

 private:
  CorvelClient* _client;
  // The minted token as the server lists it: its id when the answer named it, else the
  // ids listed before it was made (it is the one labelled so that was not there).
  QString _tokenId;
  QSet<QString> _idsBefore;
  bool _knowIdsBefore = false;
  bool _minted = false;
  bool _kept = false;
};
