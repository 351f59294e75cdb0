/*
 * Reads two preferences at the time of each call and tidies them, so a changed value takes effect
 * with the next read and a null store simply gives the built-in defaults.
 */
#include "app/api/cloud_settings.h"

#include "platform/key_value_store.h"

QString CloudSettings::baseUrlKey() { return QStringLiteral("corvel.cloudBaseUrl"); }
QString CloudSettings::domainKey() { return QStringLiteral("corvel.cloudDomain"); }
QString CloudSettings::defaultBaseUrl() { return QStringLiteral("https://corvel.cloud"); }
QString CloudSettings::defaultDomain() { return QStringLiteral("corvel.cloud"); }

QString CloudSettings::baseUrl() const {
  QString url = _prefs ? _prefs->getString(baseUrlKey()).value_or(QString()).trimmed() : QString();
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  // Tested after the slashes are gone, so a stored "/" also gives the default.
  return url.isEmpty() ? defaultBaseUrl() : url;
}

QString CloudSettings::domain() const {
  QString domain = _prefs ? _prefs->getString(domainKey()).value_or(QString()).trimmed().toLower() : QString();
  while (domain.startsWith(QLatin1Char('.'))) domain.remove(0, 1);
  // Likewise, a stored "." ends up empty here.
  return domain.isEmpty() ? defaultDomain() : domain;
}
