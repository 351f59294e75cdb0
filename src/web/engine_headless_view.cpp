#include "web/engine_headless_view.h"

#include <QPageLayout>
#include <QPageSize>
#include <QWebEnginePage>
#include <QWebEngineView>

EngineHeadlessView::EngineHeadlessView(const QSize& size) : _view(new QWebEngineView()) {
  _view->setAttribute(Qt::WA_DontShowOnScreen);
  _view->resize(size);
  _view->show();
}

EngineHeadlessView::~EngineHeadlessView() {
  // Its own callbacks may be on the stack.
  if (_view) _view->deleteLater();
}

void EngineHeadlessView::load(const QUrl& url, std::function<void(bool ok)> loaded) {
  if (!_view) return;
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(_view->page(), &QWebEnginePage::loadFinished, _view, [connection, loaded](bool ok) {
    QObject::disconnect(*connection);
    loaded(ok);
  });
  _view->load(url);
}

void EngineHeadlessView::runScript(const QString& script, Result done) {
  if (!_view) return;
  if (done) {
    _view->page()->runJavaScript(script, [done](const QVariant& value) { done(value); });
  } else {
    _view->page()->runJavaScript(script);
  }
}

void EngineHeadlessView::printToPdf(std::function<void(const QByteArray& pdf)> done) {
  if (!_view) return;
  // The view's PDF settings: A4 with print margins (the engine's own default has none,
  // which puts the text on the paper's edge).
  const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(16, 18, 16, 18),
                           QPageLayout::Millimeter);
  _view->page()->printToPdf([done](const QByteArray& pdf) { done(pdf); }, layout);
}
