#pragma once

#include <QSize>

// The covers choose their forms by the window's size, not the pane's.

// The title bar and the choice bar are compact in a window narrower than 560.
inline bool isCoverCompact(int windowWidth) { return windowWidth < 560; }

// The peek card and its layer take the narrow layout when the window's shorter side is
// below 600 or its width below 640.
inline bool isCoverPeekNarrow(const QSize& window) {
  return qMin(window.width(), window.height()) < 600 || window.width() < 640;
}
