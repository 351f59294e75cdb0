#pragma once

#include "platform/memory_secret_store.h"
#include "platform/messenger.h"
#include "runner/main_window.h"
#include "runner/window_placement.h"

// The window as the program makes it: put where its placement file says, then shown.
struct PlacedWindow {
  Messenger messenger;
  MemorySecretStore secrets;
  MainWindow window{&messenger, &secrets};
  WindowPlacement placement;
  explicit PlacedWindow(const QString& path) : placement(&window, path) {
    placement.restore();
    window.show();
  }
};
