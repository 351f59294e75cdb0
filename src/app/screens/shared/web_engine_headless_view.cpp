/*
 * Returns a callable that looks up the web module whenever a view is made, not before.
 */
#include "app/screens/shared/web_engine_headless_view.h"

#include "app/services/web_module.h"

HeadlessWebViewFactory WebEngineHeadlessView::factory() {
  return [](const QSize& size) -> std::unique_ptr<HeadlessWebView> {
    WebModule* module = WebModule::get();
    return module ? module->makeHeadlessView(size) : nullptr;
  };
}
