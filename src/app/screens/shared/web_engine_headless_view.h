#pragma once

#include "app/services/headless_web_view.h"

// HeadlessWebView as the web module makes it: a web view laid out at its size but never
// put on screen (a page without a view has no size and never paints a frame).
class WebEngineHeadlessView {
 public:
  // Loads the module on the first view made; none when it cannot be loaded.
  static HeadlessWebViewFactory factory();
};
