#pragma once

#include <QTimer>
#include <functional>
#include <memory>

// Keeps a freshly opened peek from taking the click or tap that opened it: armed when a
// peek opens or changes, it holds for 450 ms, then lifts and runs the callback (the cover
// redraws). Arming again restarts the 450 ms. Its timer ends with it.
class CoverPeekLock {
 public:
  static constexpr int kHoldMs = 450;

  CoverPeekLock() = default;
  CoverPeekLock(const CoverPeekLock&) = delete;
  CoverPeekLock& operator=(const CoverPeekLock&) = delete;

  void arm(std::function<void()> lifted);
  // Stops a running timer; the lock then stays as it is.
  void cancel();

  bool locked() const { return _locked; }
  bool timerRunning() const { return _timer && _timer->isActive(); }

 private:
  std::unique_ptr<QTimer> _timer;
  bool _locked = false;
};
