#pragma once

#include "platform/url_launcher.h"

// QDesktopServices, for web and mail addresses only: an address from a note or a server
// must not start a local program or open a local file.
class CORVEL_PLATFORM_EXPORT DesktopUrlLauncher : public UrlLauncher {
  Q_OBJECT
 public:
  using UrlLauncher::UrlLauncher;

  // http and https with a host, or mailto.
  static bool isOutsideUrl(const QUrl& url);

  bool canOpen(const QUrl& url) const override;
  bool open(const QUrl& url) override;
};
