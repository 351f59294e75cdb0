#pragma once

#include <QPointer>
#include <QSize>

#include "app/services/headless_web_view.h"

class QWebEngineView;

// HeadlessWebView as a QWebEngineView that is laid out at its size but never put on
// screen (a page without a view has no size and never paints a frame).
class WebEngineHeadlessView : public HeadlessWebView {
 public:
  explicit WebEngineHeadlessView(const QSize& size);
  ~WebEngineHeadlessView() override;

  static HeadlessWebViewFactory factory();

  void load(const QUrl& url, std::function<void(bool ok)> loaded) override;
  void runScript(const QString& script, Result done = {}) override;
  void printToPdf(std::function<void(const QByteArray& pdf)> done) override;

 private:
  QPointer<QWebEngineView> _view;
};
