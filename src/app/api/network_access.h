#pragma once

class QNetworkAccessManager;

// The process's one HTTP client. Every request of the app goes through it, so that
// connections are pooled and proxies configured once.
class NetworkAccess {
 public:
  // Created on first use on the GUI thread, owned by the application object.
  static QNetworkAccessManager* manager();
};
