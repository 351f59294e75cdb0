#pragma once

#include <QString>
#include <QWidget>

#include "app/models/pairing_code.h"

class CorvelClient;
class PairingCodeController;
class QVBoxLayout;

// A page titled "Link a device": mints a pairing token and shows the pairing link as a QR code with a copy button.
// Closing the page deletes it; an opener that waits for it watches destroyed(). The
// token goes with the page unless its link was copied or the new device used it (see
// PairingCodeController).
class PairShowScreen : public QWidget {
  Q_OBJECT
 public:
  explicit PairShowScreen(CorvelClient* client, QWidget* parent = nullptr);
  ~PairShowScreen() override;

 private:
  void showError(const QString& message);
  void showCode(const PairingCode& code);
  void copyLink();

  PairingCodeController* _pairing;
  QVBoxLayout* _body = nullptr;
  QString _link;
};
