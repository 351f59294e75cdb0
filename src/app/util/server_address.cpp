/*
 * Classifies server addresses and writes their origins for display, in Unicode and in ASCII. Each
 * address is trimmed and parsed strictly by one helper, and the answers come from the scheme, host
 * and port it yields. No name is looked up: a host is judged by its spelling alone, as a known
 * name or suffix or as a literal IP address.
 */
#include "app/util/server_address.h"

#include <QHostAddress>
#include <QUrl>

namespace {
QUrl parsed(const QString& address) { return QUrl(address.trimmed(), QUrl::StrictMode); }
}  // namespace

namespace ServerAddress {

bool isWebAddress(const QString& address) {
  const QUrl url = parsed(address);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

QString withoutInvisibles(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    switch (c.category()) {
      case QChar::Other_Control:
      case QChar::Other_Format:
      case QChar::Separator_Line:
      case QChar::Separator_Paragraph:
        continue;
      default:
        out.append(c);
    }
  }
  return out;
}

namespace {
QString originWithHost(const QUrl& url, const QString& host) {
  QString out = url.scheme().toLower() + QStringLiteral("://") + host;
  // port() is -1 when the address names none; a port written out is kept, even the scheme's
  // default.
  if (url.port() >= 0) out += QLatin1Char(':') + QString::number(url.port());
  return out;
}

QString asciiHost(const QUrl& url) { return QString::fromLatin1(QUrl::toAce(url.host())); }

QString normalisedHost(const QString& raw) {
  QString host = raw.trimmed().toLower();
  // "localhost." with the root dot then compares equal to "localhost".
  if (host.endsWith(QLatin1Char('.'))) host.chop(1);
  return host;
}

// "localhost", its subdomains and the loopback addresses.
bool isThisMachine(const QString& host) {
  if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))) return true;
  QHostAddress ip;
  return ip.setAddress(host) && ip.isLoopback();
}
}  // namespace

QString displayOrigin(const QString& address) {
  const QUrl url = parsed(address);
  if (!url.isValid() || url.host().isEmpty()) return withoutInvisibles(address.trimmed());
  const QByteArray ace = QUrl::toAce(url.host());
  // The round trip through ACE with the whitelist ignored gives the Unicode form under any
  // top-level domain.
  QString host = ace.isEmpty() ? url.host() : QUrl::fromAce(ace, QUrl::IgnoreIDNWhitelist);
  if (host.isEmpty()) host = url.host();
  // QUrl gives an IPv6 host without brackets; they go back on so that a port stays apart, as in
  // "[::1]:8080".
  if (url.host().contains(QLatin1Char(':'))) host = QLatin1Char('[') + url.host() + QLatin1Char(']');  // IPv6
  return withoutInvisibles(originWithHost(url, host));
}

QString asciiOrigin(const QString& address) {
  const QUrl url = parsed(address);
  if (!url.isValid() || url.host().isEmpty() || url.host().contains(QLatin1Char(':'))) return QString();
  const QString ascii = withoutInvisibles(originWithHost(url, asciiHost(url)));
  return ascii == displayOrigin(address) ? QString() : ascii;
}

bool isLocalHost(const QString& rawHost) {
  const QString host = normalisedHost(rawHost);
  if (host.isEmpty()) return false;
  if (isThisMachine(host)) return true;
  if (host.endsWith(QLatin1String(".local")) || host.endsWith(QLatin1String(".home.arpa"))) return true;
  QHostAddress ip;
  if (!ip.setAddress(host)) return false;
  if (ip.isLinkLocal() || ip.isUniqueLocalUnicast()) return true;
  bool ok = false;
  const quint32 v4 = ip.toIPv4Address(&ok);  // IPv4 and IPv4-mapped IPv6
  if (!ok) return false;
  return (v4 >> 24) == 10 || (v4 >> 20) == ((172u << 4) | 1u) || (v4 >> 16) == ((192u << 8) | 168u) ||
         (v4 >> 16) == ((169u << 8) | 254u) || (v4 >> 24) == 127;
}

// Any scheme but https counts as clear, and an empty host is not local, so "http:" without a host
// answers true.
bool sendsInTheClear(const QString& address) {
  const QUrl url = parsed(address);
  if (url.scheme().toLower() == QLatin1String("https")) return false;
  return !isLocalHost(url.host());
}

bool unencryptedOffThisMachine(const QString& address) {
  const QUrl url = parsed(address);
  if (url.scheme().toLower() != QLatin1String("http")) return false;
  return !isThisMachine(normalisedHost(url.host()));
}

}  // namespace ServerAddress
