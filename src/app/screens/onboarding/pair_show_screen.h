#pragma once

#include <QWidget>
#include <functional>

class CorvelClient;

// A page titled "Link a device": mints a pairing token and shows the pairing link as a QR code with a copy button.
// Closing the page deletes it; an opener that waits for it watches destroyed().
class PairShowScreen : public QWidget {
  Q_OBJECT
 public:
  explicit PairShowScreen(CorvelClient* client, QWidget* parent = nullptr);

 private:
  CorvelClient* _client;
};
