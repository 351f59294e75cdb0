#pragma once

#include <QWidget>
#include <functional>

#include "app/util/app_links.h"

// A page titled "Pair this device": takes a pasted pairing link (or an image of its QR code). It saves nothing: it tells `accepted` with the link's values, then closes; leaving it by Back tells nothing.
// Closing the page deletes it; an opener that waits for it watches destroyed().
class PairScanScreen : public QWidget {
  Q_OBJECT
 public:
  explicit PairScanScreen(QWidget* parent = nullptr);
 signals:
  void accepted(const PairResult& result);

 private:
  
};
