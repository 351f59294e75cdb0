#pragma once

#include <functional>

#include "platform/platform_export.h"

// What App says before the program ends at the user's word (Quit, Close Window, the
// window's close): while something would be lost it asks the user first. A termination
// signal does not ask; App keeps what it can elsewhere then.
class CORVEL_PLATFORM_EXPORT QuitGuard {
 public:
  // App's check: true when it asks the user, and runs `go` only when they choose to quit.
  using Check = std::function<bool(std::function<void()> go)>;
  static void set(Check check);
  // True when the quit may go on now; otherwise `go` runs once the user agrees.
  static bool mayGo(std::function<void()> go);
  // From now on the program ends without asking (a termination signal is ending it).
  static void letGo();
};
