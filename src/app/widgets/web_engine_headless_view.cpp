/*
 * Runs a web view that never appears on screen, for loading pages, running scripts and printing to
 * PDF. Each operation first checks that the view still exists and otherwise returns without
 * calling its callback.
 */
#include "app/widgets/web_engine_headless_view.h"

#include <QWebEnginePage>
#include <QWebEngineView>

#include "app/services/web_engine_script_page.h"

WebEngineHeadlessView::WebEngineHeadlessView(const QSize& size) : _view(new QWebEngineView()) {
  // Has to be set before show(), which then gives the view a shown state without a visible window.
  _view->setAttribute(Qt::WA_DontShowOnScreen);
  _view->resize(size);
  _view->show();
}

WebEngineHeadlessView::~WebEngineHeadlessView() {
  // Its own callbacks may be on the stack.
  if (_view) _view->deleteLater();
}

HeadlessWebViewFactory WebEngineHeadlessView::factory() {
  return [](const QSize& size) -> std::unique_ptr<HeadlessWebView> { return std::make_unique<WebEngineHeadlessView>(size); };
}

void WebEngineHeadlessView::load(const QUrl& url, std::function<void(bool ok)> loaded) {
  if (!_view) return;
  // The handler needs its own connection to disconnect after one load, but that handle exists only
  // once connect returns, hence the shared holder.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(_view->page(), &QWebEnginePage::loadFinished, _view, [connection, loaded](bool ok) {
    QObject::disconnect(*connection);
    loaded(ok);
  });
  _view->load(url);
}

void WebEngineHeadlessView::runScript(const QString& script, Result done) {
  if (_view) WebEngineScriptPage(_view->page()).runScript(script, std::move(done));
}

void WebEngineHeadlessView::printToPdf(std::function<void(const QByteArray& pdf)> done) {
  if (!_view) return;
  _view->page()->printToPdf([done](const QByteArray& pdf) { done(pdf); });
}
