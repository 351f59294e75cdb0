/*
 * Sets up one engine page on a profile it owns and passes the page's load and process signals on
 * to the callbacks in _events. The constructor finishes the scheme handler, user agent, settings
 * and channel before load() can be called, so the first document already has them. The callbacks
 * arrive later through setEvents(), and each is checked before it is called.
 */
#include "web/engine_web_page.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "web/editor_web_page.h"
#include "web/media_scheme_handler.h"

namespace {

// Qt ships the channel's client script as a resource; injected by the engine, it needs no
// exception in the page's script policy.
QString channelClientScript() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  // Without the resource the injected script is empty, and the page's scripts find no QWebChannel
  // to construct.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

}  // namespace

EngineWebPage::EngineWebPage(const Settings& settings, QWebEngineProfile* profile) : _profile(profile) {
  // The handler is a child of the profile and so goes with it.
  if (settings.media)
    _profile->installUrlSchemeHandler(EditorMediaScheme::kScheme, new MediaSchemeHandler(settings.media, _profile));
  if (!settings.userAgent.isEmpty()) _profile->setHttpUserAgent(settings.userAgent);
  _page = new EditorWebPage(_profile);
  QWebEngineSettings* engine = _page->settings();
  engine->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, settings.remoteUrlsFromLocal);
  engine->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  engine->setAttribute(QWebEngineSettings::ShowScrollBars, settings.scrollBars);
  // Only ever relaxed here: when the setting is off, the engine's own default stays.
  if (settings.playbackWithoutGesture) engine->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);

  if (settings.channelObject) {
    auto* channel = new QWebChannel(_page);
    channel->registerObject(QStringLiteral("corvel"), settings.channelObject);
    QWebEngineScript client;
    client.setName(QStringLiteral("qwebchannel"));
    client.setSourceCode(channelClientScript());
    // At document creation the client script runs before the page's own scripts, and in the main
    // world they can see what it defines. In another world the QWebChannel name would be missing
    // for them.
    client.setInjectionPoint(QWebEngineScript::DocumentCreation);
    client.setWorldId(QWebEngineScript::MainWorld);
    client.setRunsOnSubFrames(false);
    _page->scripts().insert(client);
    _page->setWebChannel(channel);
  }
  QObject::connect(_page, &QWebEnginePage::loadStarted, &_context, [this] {
    if (_events.loadStarted) _events.loadStarted();
  });
  QObject::connect(_page, &QWebEnginePage::loadFinished, &_context, [this](bool ok) {
    if (_events.loadFinished) _events.loadFinished(ok);
  });
  QObject::connect(_page, &QWebEnginePage::renderProcessTerminated, &_context, [this] {
    if (_events.processEnded) _events.processEnded();
  });
}

// _context would end the connections by itself, but members are destroyed only after this body,
// when the page is already deleted. The explicit disconnect keeps a signal sent during the
// deletion from reaching _events.
EngineWebPage::~EngineWebPage() {
  // Told nothing more while it goes; the page must go before its profile.
  QObject::disconnect(_page, nullptr, &_context, nullptr);
  delete _page;
  delete _profile;
}

void EngineWebPage::load(const QUrl& url) { _page->load(url); }

void EngineWebPage::runScript(const QString& script, Result done) {
  if (done) {
    _page->runJavaScript(script, [done](const QVariant& value) { done(value); });
  } else {
    _page->runJavaScript(script);
  }
}

void EngineWebPage::setBackgroundColor(const QColor& color) { _page->setBackgroundColor(color); }

void EngineWebPage::setEvents(Events events) { _events = std::move(events); }

bool EngineWebPage::dialogOpen() const { return _page->dialogOpen(); }

QObject* EngineWebPage::engineObject() { return _page; }
