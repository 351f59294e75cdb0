/*
 * Hosts the graph web page and carries calls both ways: the endpoint on the page's channel
 * forwards page calls to _dispatch(), which finds a handler by name, and run() sends scripts to
 * the page. page() builds the page on demand and load() goes through it, but run() does not, so a
 * script sent before the page exists is dropped.
 */
#include "app/services/graph_page_bridge.h"

#include <QDebug>
#include <exception>

#include "app/services/web_module.h"
#include "app/util/assets.h"

GraphPageBridge::GraphPageBridge(QObject* parent) : QObject(parent), _endpoint(new GraphChannelEndpoint(this)) {}

GraphPageBridge::~GraphPageBridge() {
  // Before the handlers and the endpoint the page may still call.
  _page.reset();
}

WebPage* GraphPageBridge::page() {
  if (_page) return _page.get();
  WebModule* module = WebModule::get();
  // Nothing is remembered on failure, so the next call asks for the module again.
  if (!module) return nullptr;
  WebPage::Settings settings;
  settings.channelObject = _endpoint;
  settings.scrollBars = false;
  settings.playbackWithoutGesture = true;
  _page = module->makePage(settings);
  _page->setBackgroundColor(QColor(0x05, 0x06, 0x0D));
  return _page.get();
}

void GraphPageBridge::setHandler(const QString& name, Handler handler) { _handlers.insert(name, std::move(handler)); }

void GraphPageBridge::load() {
  if (WebPage* made = page()) made->load(Assets::url(QStringLiteral("graph/graph.html")));
}

void GraphPageBridge::run(const QString& script) {
  if (!_page) return;
  _page->runScript(script);
  emit scriptSent(script);
}

void GraphPageBridge::_dispatch(const QString& name, const QJsonArray& args) {
  // A name without a handler is passed over but still announced by handled(), as is one whose
  // handler threw a std::exception.
  const auto handler = _handlers.constFind(name);
  if (handler != _handlers.constEnd()) {
    try {
      (*handler)(args);
    } catch (const std::exception& error) {
      qDebug().noquote() << "graph handler " + name + " failed: " + QString::fromUtf8(error.what());
    }
  }
  emit handled(name);
}
