#include "app/widgets/cover_peek_lock.h"

void CoverPeekLock::arm(std::function<void()> lifted) {
  _locked = true;
  // The old timer may be the one whose lifting armed the lock again: it goes once that is done.
  if (_timer) {
    _timer->stop();
    _timer->disconnect();
    _timer.release()->deleteLater();
  }
  _timer = std::make_unique<QTimer>();
  _timer->setSingleShot(true);
  QObject::connect(_timer.get(), &QTimer::timeout, [this, lifted = std::move(lifted)] {
    _locked = false;
    if (lifted) lifted();
  });
  _timer->start(kHoldMs);
}

void CoverPeekLock::cancel() {
  if (_timer) _timer->stop();
}
