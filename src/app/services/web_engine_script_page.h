#pragma once

#include <QPointer>
#include <QWebEnginePage>

#include "app/services/script_page.h"

// ScriptPage over a QWebEnginePage it does not own; evaluating on a page that is gone
// does nothing.
class WebEngineScriptPage : public ScriptPage {
 public:
  explicit WebEngineScriptPage(QWebEnginePage* page) : _page(page) {}

  void runScript(const QString& script, Result done = {}) override;

 private:
  QPointer<QWebEnginePage> _page;
};
