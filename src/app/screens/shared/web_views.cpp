/*
 * Looks the web module up at each use. Without it, make() returns a label with the load error,
 * show() does nothing and prepare() still goes on to ready.
 */
#include "app/screens/shared/web_views.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "app/services/web_module.h"

QWidget* WebViews::make(QWidget* parent) {
  if (WebModule* module = WebModule::get()) return module->makeView(parent);
  auto* notice = new QLabel(WebModule::loadError(), parent);
  notice->setObjectName(QStringLiteral("webModuleMissing"));
  notice->setAlignment(Qt::AlignCenter);
  notice->setWordWrap(true);
  notice->setMargin(24);
  return notice;
}

void WebViews::show(QWidget* view, WebPage* page) {
  if (WebModule* module = WebModule::get()) module->showPage(view, page);
}

void WebViews::prepare(QObject* context, std::function<void()> ready) {
  WebModule::whenLoaded(context, [context = QPointer<QObject>(context), ready = std::move(ready)] {
    if (WebModule* module = WebModule::get()) module->startEngine();
    // The context may have died during loading; as the timer's receiver it also cancels a pending
    // call.
    if (context) QTimer::singleShot(0, context, ready);
  });
}
