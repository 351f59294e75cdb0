#pragma once

#include <QWidget>
#include <functional>

#include "app/util/app_links.h"

class QLabel;
class QLineEdit;

// A page titled "Pair this device": takes a pasted pairing link (or an image of its QR code). It saves nothing: it tells `accepted` with the link's values, then closes; leaving it by Back tells nothing.
// Closing the page deletes it; an opener that waits for it watches destroyed().
//
// A link to a plain-http server off this machine is accepted only after the user has
// been warned that the token travels unencrypted.
class PairScanScreen : public QWidget {
  Q_OBJECT
 public:
  explicit PairScanScreen(QWidget* parent = nullptr);
 signals:
  void accepted(const PairResult& result);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void submitLink();
  void accept(const PairResult& result);
  // The link of a QR code in a picture (dropped or pasted) goes into the field.
  bool takeImage(const QImage& image);
  void setError(const QString& message);

  QLineEdit* _field = nullptr;
  QLabel* _error = nullptr;
  bool _done = false;
  bool _asking = false;
};
