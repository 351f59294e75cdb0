#pragma once

#include <QObject>

#include "app/services/web_page.h"

class EditorWebPage;
class QWebEngineProfile;

// WebPage as an engine page with a profile of its own, which keeps nothing past the run.
class EngineWebPage : public WebPage {
 public:
  // Takes `profile`, an off-the-record one no other page uses.
  EngineWebPage(const Settings& settings, QWebEngineProfile* profile);
  ~EngineWebPage() override;

  void load(const QUrl& url) override;
  void runScript(const QString& script, Result done = {}) override;
  void setBackgroundColor(const QColor& color) override;
  void setEvents(Events events) override;
  bool dialogOpen() const override;
  QObject* engineObject() override;

 private:
  QWebEngineProfile* _profile = nullptr;
  EditorWebPage* _page = nullptr;
  // Holds the connections to the page, so that they end with this object.
  QObject _context;
  Events _events;
};
