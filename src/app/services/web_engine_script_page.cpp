/*
 * Hands the script to the page; with the page gone, done is never called.
 */
#include "app/services/web_engine_script_page.h"

void WebEngineScriptPage::runScript(const QString& script, Result done) {
  if (!_page) return;
  if (done) {
    _page->runJavaScript(script, [done](const QVariant& value) { done(value); });
  } else {
    _page->runJavaScript(script);
  }
}
