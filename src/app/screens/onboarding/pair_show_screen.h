#pragma once

#include <QByteArray>
#include <QSet>
#include <QWidget>
#include <functional>

class CorvelClient;
class QLabel;
class QVBoxLayout;

// A page titled "Link a device": mints a pairing token and shows the pairing link as a QR code with a copy button.
// Closing the page deletes it; an opener that waits for it watches destroyed().
//
// A minted token that was never used does not stay behind: when the page goes and the
// link was never copied, the server's token list is read, and the token is revoked
// unless the list shows it used. A mint answer that comes after the page went is revoked
// the same way.
class PairShowScreen : public QWidget {
  Q_OBJECT
 public:
  explicit PairShowScreen(CorvelClient* client, QWidget* parent = nullptr);
  ~PairShowScreen() override;

  static constexpr auto kTokenLabel = "Paired device";

 private:
  void mint();
  void showError(const QString& message);
  void showCode();
  void copyLink();

  CorvelClient* _client;
  QVBoxLayout* _body = nullptr;
  QByteArray _png;
  QString _baseUrl;
  QString _link;
  // The minted token as the server lists it: its id when the answer named it, else the
  // ids listed before it was made (it is the one labelled so that was not there).
  QString _tokenId;
  QSet<QString> _idsBefore;
  bool _knowIdsBefore = false;
  bool _minted = false;
  bool _copied = false;
};
