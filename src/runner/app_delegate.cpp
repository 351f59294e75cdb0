/*
 * Two routes lead to CorvelLinks::deliver(): a list, whose entries are filtered here by scheme,
 * and a single text, which only has to parse as a URL with some scheme.
 */
#include "runner/app_delegate.h"

#include <QDebug>
#include <QUrl>

#include "runner/corvel_links.h"

AppDelegate::AppDelegate(CorvelLinks* links, QObject* parent) : QObject(parent), _links(links) {}

bool AppDelegate::handleOpen(const QStringList& urls) {
  bool delivered = false;
  for (const QString& text : urls) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("corvel")) continue;
    // The text goes on as it was given, not as the parsed URL would spell it.
    _links->deliver(text);
    delivered = true;
  }
  return delivered;
}

void AppDelegate::handleGetUrl(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (text.trimmed().isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
    // The text itself may hold a token: describe it by its length only.
    qWarning().noquote() << QStringLiteral("corvel:// GetURL event with no URL: <%1 characters>").arg(text.size());
    return;
  }
  _links->deliver(text.trimmed());
}
