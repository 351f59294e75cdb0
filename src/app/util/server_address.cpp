#include "app/util/server_address.h"

#include <QHostAddress>
#include <QUrl>

namespace {
QUrl parsed(const QString& address) { return QUrl(address.trimmed(), QUrl::StrictMode); }
}  // namespace

namespace ServerAddress {

QString displayOrigin(const QString& address) {
  const QUrl url = parsed(address);
  if (!url.isValid() || url.host().isEmpty()) return address.trimmed();
  QUrl origin;
  origin.setScheme(url.scheme());
  origin.setHost(url.host());
  origin.setPort(url.port());
  return origin.toString();
}

bool isLocalHost(const QString& rawHost) {
  QString host = rawHost.trimmed().toLower();
  if (host.endsWith(QLatin1Char('.'))) host.chop(1);
  if (host.isEmpty()) return false;
  if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))) return true;
  if (host.endsWith(QLatin1String(".local")) || host.endsWith(QLatin1String(".home.arpa"))) return true;
  QHostAddress ip;
  if (!ip.setAddress(host)) return false;
  if (ip.isLoopback() || ip.isLinkLocal() || ip.isUniqueLocalUnicast()) return true;
  bool ok = false;
  const quint32 v4 = ip.toIPv4Address(&ok);  // IPv4 and IPv4-mapped IPv6
  if (!ok) return false;
  return (v4 >> 24) == 10 || (v4 >> 20) == ((172u << 4) | 1u) || (v4 >> 16) == ((192u << 8) | 168u) ||
         (v4 >> 16) == ((169u << 8) | 254u) || (v4 >> 24) == 127;
}

bool sendsInTheClear(const QString& address) {
  const QUrl url = parsed(address);
  if (url.scheme().toLower() == QLatin1String("https")) return false;
  return !isLocalHost(url.host());
}

}  // namespace ServerAddress
