#include "app/services/graph_page_bridge.h"

#include <QDebug>
#include <QFile>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <exception>

#include "app/services/editor_web_page.h"
#include "app/util/assets.h"

GraphPageBridge::GraphPageBridge(QObject* parent) : QObject(parent) {
  _channel = new QWebChannel(this);
  _channel->registerObject(QStringLiteral("corvel"), new GraphChannelEndpoint(this));
}

GraphPageBridge::~GraphPageBridge() {
  // The page must go before its profile.
  delete _page;
  _page = nullptr;
}

QWebEnginePage* GraphPageBridge::page() {
  if (_page) return _page;
  // A profile of its own that keeps nothing past the run.
  _profile = new QWebEngineProfile(this);
  _page = new EditorWebPage(_profile, this);
  _page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  _page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  _page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
  _page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  _page->setBackgroundColor(QColor(0x05, 0x06, 0x0D));

  QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QWebEngineScript script;
  script.setName(QStringLiteral("qwebchannel"));
  if (client.open(QIODevice::ReadOnly)) script.setSourceCode(QString::fromUtf8(client.readAll()));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  _page->scripts().insert(script);
  _page->setWebChannel(_channel);
  return _page;
}

void GraphPageBridge::setHandler(const QString& name, Handler handler) { _handlers.insert(name, std::move(handler)); }

void GraphPageBridge::load() { page()->load(Assets::url(QStringLiteral("graph/graph.html"))); }

void GraphPageBridge::run(const QString& script) {
  if (!_page) return;
  _page->runJavaScript(script);
  emit scriptSent(script);
}

void GraphPageBridge::_dispatch(const QString& name, const QJsonArray& args) {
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
