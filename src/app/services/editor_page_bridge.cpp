#include "app/services/editor_page_bridge.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <exception>
#include <utility>

#include "app/services/attachment_cache.h"
#include "app/services/web_module.h"
#include "app/util/assets.h"
#include "app/util/js_literal.h"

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
  // The page's attachments come from the attachment cache of the current server.
  AttachmentCache::instance().serve(_media);
  _endpoint = new EditorChannelEndpoint(this);
  _settings.channelObject = _endpoint;
  _settings.media = _media;
}

void EditorPageBridge::_makePage() {
  // Starting the web engine costs a large share of a start: the page is made when it is
  // first needed, not with the bridge.
  WebModule* module = WebModule::get();
  if (!module) return;
  _page = module->makePage(_settings);
  // A page that (re)loads has none of its functions until it says it is ready again.
  QPointer<EditorPageBridge> self(this);
  auto lost = [self] {
    if (!self) return;
    self->_pageReady = false;
    emit self->pageLost();
  };
  _page->setEvents({lost, {}, lost});
}

EditorPageBridge::~EditorPageBridge() {
  // The page answers the scripts it still owes as it goes: the answers find the bridge whole.
  _page.reset();
}

WebPage* EditorPageBridge::page() {
  if (!_page) _makePage();
  return _page.get();
}

void EditorPageBridge::setHandler(const QString& name, Handler handler) { _handlers.insert(name, std::move(handler)); }

void EditorPageBridge::load() { loadAsset(QStringLiteral("editor/editor.html"), QStringLiteral("ready")); }

void EditorPageBridge::loadAsset(const QString& relative, const QString& readyName) {
  _readyName = readyName;
  _asset = relative;
  if (WebPage* made = page()) made->load(Assets::url(relative));
}

void EditorPageBridge::watchResponsiveness(int everyMs, int stuckAfter) {
  _stuckAfter = stuckAfter;
  if (!_pingTimer) {
    _pingTimer = new QTimer(this);
    connect(_pingTimer, &QTimer::timeout, this, &EditorPageBridge::_ping);
  }
  _pingTimer->start(everyMs);
}

void EditorPageBridge::_ping() {
  if (!_page || !_pageReady) return;
  // A dialog of the page (an alert, a confirmation, a prompt) holds its script while the
  // user answers: that is no stall.
  if (_page->dialogOpen()) {
    _pingRounds = 0;
    return;
  }
  if (_pingWaiting) {
    if (++_pingRounds > _stuckAfter) {
      qDebug().noquote() << QStringLiteral("editor[error] the page stopped answering; it is loaded again");
      renewPage();
    }
    return;
  }
  _pingWaiting = ++_calls;
  _pingRounds = 0;
  QPointer<EditorPageBridge> self(this);
  _page->runScript(QStringLiteral("0"), [self, ping = _pingWaiting](const QVariant&) {
    if (self && self->_pingWaiting == ping) self->_pingWaiting = 0;
  });
}

void EditorPageBridge::renewPage() {
  _pageReady = false;
  _pingWaiting = 0;
  std::unique_ptr<WebPage> old = std::move(_page);
  _makePage();
  emit pageRenewed();
  const QMap<quint64, Result> owed = std::exchange(_owed, {});
  for (const Result& done : owed) done(QVariant());
  // Its renderer goes with it.
  old.reset();
  if (_page && !_asset.isEmpty()) _page->load(Assets::url(_asset));
}

QJsonValue EditorPageBridge::jsonList(const QStringList& texts) {
  QJsonArray out;
  for (const QString& t : texts) out.append(t);
  return out;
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
  if (!_page) {
    if (done) done(QVariant());
    return;
  }
  if (!done) {
    _page->runScript(script);
    return;
  }
  const quint64 call = ++_calls;
  _owed.insert(call, std::move(done));
  QPointer<EditorPageBridge> self(this);
  _page->runScript(script, [self, call](const QVariant& value) {
    // An answer of a page made anew since was given already.
    if (!self) return;
    const Result owed = self->_owed.take(call);
    if (owed) owed(value);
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
  _page->runScript(script);
}
