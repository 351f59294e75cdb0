#pragma once

#include <QString>
#include <functional>

// A short message at the bottom of the window, as a screen asks for it; the window's
// notice area shows it. A duration of 0 keeps it until the user dismisses it or runs
// its action.
struct Notice {
  static constexpr int kDefaultMs = 4000;

  QString text;
  int durationMs = kDefaultMs;
  QString actionLabel;          // empty: no action
  std::function<void()> action;

  static Notice plain(const QString& text, int durationMs = kDefaultMs) {
    Notice n;
    n.text = text;
    n.durationMs = durationMs;
    return n;
  }
};

// Where a screen's notices go. Operations take the sink that was current when they
// started, so that a notice still appears after its screen was left.
using NoticeSink = std::function<void(const Notice&)>;
