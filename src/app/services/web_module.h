#pragma once

#include <QSize>
#include <QString>
#include <memory>

#include "app/services/headless_web_view.h"
#include "app/services/web_page.h"

class QWidget;

// The web engine, in a library of its own (libCorvelWeb.so beside libApp.so) that is
// loaded when a page is first needed: loading the engine's libraries and starting its
// processes would otherwise come before the window's first frame. Nothing else of the
// app links the engine.
class WebModule {
 public:
  // The C entry the library exports; it answers the same module every time.
  static constexpr auto kEntry = "corvel_web_module";
  static constexpr auto kFileName = "libCorvelWeb.so";

  virtual ~WebModule() = default;
  virtual std::unique_ptr<WebPage> makePage(const WebPage::Settings& settings) = 0;
  // A web view, a child of `parent`; it shows nothing until showPage().
  virtual QWidget* makeView(QWidget* parent) = 0;
  // `page` null: the view lets go of its page.
  virtual void showPage(QWidget* view, WebPage* page) = 0;
  virtual std::unique_ptr<HeadlessWebView> makeHeadlessView(const QSize& size) = 0;

  // Loads the library on first use; none when it cannot be loaded (loadError() says why).
  static WebModule* get();
  static QString loadError();
};
