#include "app/services/editor_page_bridge.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <exception>
#include <utility>

#include "app/services/editor_web_page.h"
#include "app/util/assets.h"
#include "app/util/js_literal.h"

namespace {

// Qt ships the channel's client script as a resource; injected by the engine, it needs no
// exception in the page's script policy.
QString channelClientScript() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

}  // namespace

void EditorPageBridge::Reply::operator()(const QJsonValue& value) const {
  if (!_state || _state->sent) return;
  _state->sent = true;
  if (_state->bridge) _state->bridge->_sendReply(_state->id, value, {});
}

void EditorPageBridge::Reply::fail(const QString& message) const {
  if (!_state || _state->sent) return;
  _state->sent = true;
  if (_state->bridge) _state->bridge->_sendReply(_state->id, QJsonValue::Null, message.isEmpty() ? QStringLiteral("failed") : message);
}

EditorPageBridge::EditorPageBridge(QObject* parent) : QObject(parent) {
  _media = new EditorMediaScheme(this);
  _channel = new QWebChannel(this);
  _endpoint = new EditorChannelEndpoint(this);
  _channel->registerObject(QStringLiteral("corvel"), _endpoint);
}

void EditorPageBridge::_makePage() {
  // Starting the web engine costs a large share of a start: the page is made when it is
  // first needed, not with the bridge.
  // A profile of its own: the media scheme is answered for this page only, and nothing the
  // page stores outlives the run.
  _profile = new QWebEngineProfile(this);
  _profile->installUrlSchemeHandler(EditorMediaScheme::kScheme, _media);
  _page = new EditorWebPage(_profile, this);
  _page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  _page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  _page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, true);

  QWebEngineScript client;
  client.setName(QStringLiteral("qwebchannel"));
  client.setSourceCode(channelClientScript());
  client.setInjectionPoint(QWebEngineScript::DocumentCreation);
  client.setWorldId(QWebEngineScript::MainWorld);
  client.setRunsOnSubFrames(false);
  _page->scripts().insert(client);

  _page->setWebChannel(_channel);
  // A page that (re)loads has none of its functions until it says it is ready again.
  connect(_page, &QWebEnginePage::loadStarted, this, [this] {
    _pageReady = false;
    emit pageLost();
  });
  connect(_page, &QWebEnginePage::renderProcessTerminated, this, [this] {
    _pageReady = false;
    emit pageLost();
  });
}

EditorPageBridge::~EditorPageBridge() {
  // The page must go before its profile.
  delete _page;
  _page = nullptr;
}

QWebEnginePage* EditorPageBridge::page() {
  if (!_page) _makePage();
  return _page;
}

void EditorPageBridge::setHandler(const QString& name, Handler handler) { _handlers.insert(name, std::move(handler)); }

void EditorPageBridge::load() { loadAsset(QStringLiteral("editor/editor.html"), QStringLiteral("ready")); }

void EditorPageBridge::loadAsset(const QString& relative, const QString& readyName) {
  _readyName = readyName;
  page()->load(Assets::url(relative));
}

QString EditorPageBridge::jsonLiteral(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Array:
      return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
      return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined:
    case QJsonValue::Null:
      return QStringLiteral("null");
    case QJsonValue::String:
      return jsStringLiteral(value.toString());
    default: {
      // A number or flag is written as the single element of an array, brackets dropped.
      const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
      return QString::fromUtf8(text.mid(1, text.size() - 2));
    }
  }
}

QString EditorPageBridge::encodeCall(const QString& function, const QJsonArray& args) {
  QStringList parts;
  parts.reserve(args.size());
  for (const QJsonValue& arg : args) parts << jsonLiteral(arg);
  return function + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

void EditorPageBridge::callPage(const QString& function, const QJsonArray& args, PageReply done) {
  runScript(encodeCall(function, args), std::move(done));
}

void EditorPageBridge::runScript(const QString& script, Result done) {
  if (!_pageReady) {
    // The page defines its functions before it reports "ready": a call made earlier
    // (also before the page is made) would only fail there.
    _waitingScripts.append({script, std::move(done)});
    return;
  }
  QPointer<EditorPageBridge> self(this);
  if (!done) {
    _page->runJavaScript(script);
    return;
  }
  _page->runJavaScript(script, [self, done](const QVariant& value) {
    if (self) done(value);
  });
}

void EditorPageBridge::_dispatch(int id, const QString& name, const QJsonArray& args) {
  Reply reply;
  reply._state = std::make_shared<Reply::State>();
  reply._state->bridge = this;
  reply._state->id = id;
  const bool becameReady = name == _readyName;
  if (becameReady) _pageReady = true;
  const auto handler = _handlers.constFind(name);
  if (handler == _handlers.constEnd()) {
    reply();
  } else {
    try {
      (*handler)(args, reply);
    } catch (const std::exception& error) {
      qDebug().noquote() << "editor handler " + name + " failed: " + QString::fromUtf8(error.what());
      reply.fail(QStringLiteral("failed"));
    }
  }
  // What waited for the page goes after the ready handler's own calls (the mount first).
  if (becameReady) {
    const QList<WaitingScript> waiting = std::exchange(_waitingScripts, {});
    for (const WaitingScript& call : waiting) runScript(call.script, call.done);
  }
  emit handled(name);
}

void EditorPageBridge::_sendReply(int id, const QJsonValue& value, const QString& error) {
  if (!_page) return;
  QString script = QStringLiteral("window.__corvelReply && window.__corvelReply(%1,%2").arg(id).arg(jsonLiteral(value));
  if (!error.isEmpty()) script += QLatin1Char(',') + jsonLiteral(error);
  script += QLatin1Char(')');
  _page->runJavaScript(script);
}
