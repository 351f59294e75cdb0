#pragma once

#include <QColor>
#include <QString>
#include <QUrl>
#include <functional>

#include "app/services/script_page.h"

class QObject;
class EditorMediaScheme;

// A page of the web engine, made by the web module (WebModule) and owned by who asked
// for it. Its engine object lives in the module: the app sees nothing but these calls.
// The page writes its console messages and failed loads to the debug output, as
// "editor[console] " and "editor[error] " lines.
class WebPage : public ScriptPage {
 public:
  // What a page is made with; the engine is told before the page's first load.
  struct Settings {
    // The one object the page's channel offers it, as "corvel"; none: no channel.
    QObject* channelObject = nullptr;
    // Answers "corvelmedia://" requests for this page only (its profile's own handler).
    EditorMediaScheme* media = nullptr;
    bool scrollBars = true;
    // A local page that loads its images from remote services (the map's tiles).
    bool remoteUrlsFromLocal = false;
    bool playbackWithoutGesture = false;
    // Empty: the engine's own.
    QString userAgent;
  };
  // What the page tells; each is called on the GUI thread.
  struct Events {
    std::function<void()> loadStarted;
    std::function<void(bool ok)> loadFinished;
    std::function<void()> processEnded;
  };

  virtual void load(const QUrl& url) = 0;
  virtual void setBackgroundColor(const QColor& color) = 0;
  virtual void setEvents(Events events) = 0;
  // One of its dialogs (an alert, a confirmation, a prompt) waits for the user, its
  // script held meanwhile.
  virtual bool dialogOpen() const = 0;
  // The engine's own page object (a QWebEnginePage), for the module's views and tests.
  virtual QObject* engineObject() = 0;
};
