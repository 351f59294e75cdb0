#pragma once

#include "app/services/web_module.h"

class QWebEngineProfile;

// WebModule over Qt WebEngine: what the library exports through its C entry.
class EngineWebModule : public WebModule {
 public:
  // Registers what must precede the engine's first profile.
  EngineWebModule();

  std::unique_ptr<WebPage> makePage(const WebPage::Settings& settings) override;
  QWidget* makeView(QWidget* parent) override;
  void showPage(QWidget* view, WebPage* page) override;
  std::unique_ptr<HeadlessWebView> makeHeadlessView(const QSize& size) override;
  void startEngine() override;

 private:
  // Made by startEngine(), for the next page.
  QWebEngineProfile* _spare = nullptr;
  bool _started = false;
};
