/*
 * Puts one address check in front of QDesktopServices: canOpen() answers with it, and open() hands
 * over nothing that fails it.
 */
#include "platform/desktop_url_launcher.h"

#include <QDesktopServices>

bool DesktopUrlLauncher::isOutsideUrl(const QUrl& url) {
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
  // A bare "mailto:" has an empty path and is refused.
  return scheme == QLatin1String("mailto") && !url.path().isEmpty();
}

bool DesktopUrlLauncher::canOpen(const QUrl& url) const { return isOutsideUrl(url); }

bool DesktopUrlLauncher::open(const QUrl& url) { return isOutsideUrl(url) && QDesktopServices::openUrl(url); }
