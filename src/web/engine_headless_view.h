#pragma once

#include <QPointer>
#include <QSize>

#include "app/services/headless_web_view.h"

class QWebEngineView;

// HeadlessWebView as a QWebEngineView that is laid out at its size but never put on
// screen (a page without a view has no size and never paints a frame).
class EngineHeadlessView : public HeadlessWebView {
 public:
  explicit EngineHeadlessView(const QSize& size);
  ~EngineHeadlessView() override;

  void load(const QUrl& url, std::function<void(bool ok)> loaded) override;
  void runScript(const QString& script, Result done = {}) override;
  void printToPdf(std::function<void(const QByteArray& pdf)> done) override;

 private:
  QPointer<QWebEngineView> _view;
};
