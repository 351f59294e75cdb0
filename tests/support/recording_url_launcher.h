#pragma once

#include <QList>

#include "platform/desktop_url_launcher.h"

// A URL launcher with the real rule for which addresses may be opened, recording what
// it was asked to open instead of starting a program.
class RecordingUrlLauncher : public UrlLauncher {
  Q_OBJECT
 public:
  using UrlLauncher::UrlLauncher;

  bool canOpen(const QUrl& url) const override { return DesktopUrlLauncher::isOutsideUrl(url); }
  bool open(const QUrl& url) override {
    asked << url;
    if (!opens || !canOpen(url)) return false;
    opened << url;
    return true;
  }

  bool opens = true;  // false: the desktop refuses every address
  QList<QUrl> asked;
  QList<QUrl> opened;
};
