#include "platform/quit_guard.h"

#include <utility>

namespace {
QuitGuard::Check& check() {
  static QuitGuard::Check held;
  return held;
}
bool g_letGo = false;
}  // namespace

void QuitGuard::set(Check c) { check() = std::move(c); }

void QuitGuard::letGo() { g_letGo = true; }

bool QuitGuard::mayGo(std::function<void()> go) {
  if (g_letGo || !check()) return true;
  // The user's "quit anyway" stands for the window's close that the quit brings too.
  return !check()([go = std::move(go)] {
    g_letGo = true;
    if (go) go();
  });
}
