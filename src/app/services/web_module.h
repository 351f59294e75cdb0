#pragma once

#include <QSize>
#include <QString>
#include <functional>
#include <memory>

#include "app/services/headless_web_view.h"
#include "app/services/web_page.h"

class QObject;
class QWidget;

// The web engine, in a library of its own (libCorvelWeb.so beside libApp.so) that is
// loaded when a page is first needed, or ahead of that on a worker thread: loading the
// engine's libraries and starting its processes would otherwise come before the window's
// first frame, or hold its loop after it. Nothing else of the app links the engine.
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
  // Starts the engine itself (its first profile, which the next page made takes), so that
  // a page asked for soon costs less; nothing once it runs.
  virtual void startEngine() = 0;

  // Loads the library on first use (waiting for a load preload() began); none when it
  // cannot be loaded (loadError() says why).
  static WebModule* get();
  static QString loadError();
  // Begins loading the library on a worker thread; get() then finishes on the GUI thread.
  static void preload();
  // Calls `ready` on the GUI thread, in a turn of its event loop of its own, once the
  // library is loaded or could not be (get() tells which); not when `context` is gone
  // first. Begins the load if none is under way.
  static void whenLoaded(QObject* context, std::function<void()> ready);
};
