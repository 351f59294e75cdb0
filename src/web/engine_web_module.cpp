#include "web/engine_web_module.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>

#include "app/services/editor_media_scheme.h"
#include "web/engine_headless_view.h"
#include "web/engine_web_page.h"

#include <utility>

EngineWebModule::EngineWebModule() {
  // The scheme must be known before the engine makes its first profile; the pages load
  // from files, and without LocalScheme their media requests never reach the handler. A
  // program that registered it itself (before its application object) keeps its own.
  const QByteArray name(EditorMediaScheme::kScheme);
  if (QWebEngineUrlScheme::schemeByName(name).name().isEmpty()) {
    QWebEngineUrlScheme media(name);
    media.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    media.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                   QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(media);
  }
}

std::unique_ptr<WebPage> EngineWebModule::makePage(const WebPage::Settings& settings) {
  _started = true;
  QWebEngineProfile* profile = std::exchange(_spare, nullptr);
  return std::make_unique<EngineWebPage>(settings, profile ? profile : new QWebEngineProfile());
}

void EngineWebModule::startEngine() {
  // The engine starts (its context, its threads, its helper processes' launcher) with its
  // first profile, on the GUI thread only: that takes a turn of its own, before the page's.
  if (_started) return;
  _started = true;
  _spare = new QWebEngineProfile();
}

QWidget* EngineWebModule::makeView(QWidget* parent) { return new QWebEngineView(parent); }

void EngineWebModule::showPage(QWidget* view, WebPage* page) {
  auto* engineView = qobject_cast<QWebEngineView*>(view);
  if (!engineView) return;
  engineView->setPage(page ? qobject_cast<QWebEnginePage*>(page->engineObject()) : nullptr);
}

std::unique_ptr<HeadlessWebView> EngineWebModule::makeHeadlessView(const QSize& size) {
  return std::make_unique<EngineHeadlessView>(size);
}

extern "C" Q_DECL_EXPORT WebModule* corvel_web_module() {
  static EngineWebModule module;
  return &module;
}
