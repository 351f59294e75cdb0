/*
 * Builds on Qt's percent-encoding; formQuery() joins pairs already encoded by formValue(), so the
 * "&" and "=" it adds are the sole raw ones.
 */
#include "app/api/url_encoding.h"

#include <QUrl>

#include "app/api/api_exception.h"

namespace UrlEncoding {

QString pathSegment(const QString& id) {
  if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
    throw ApiException(QStringLiteral("Invalid identifier."));
  return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QByteArray formValue(const QString& value) {
  // Spaces are spared here so that the next line can make them "+"; a real "+" is "%2B" by then,
  // so "a b+c" gives "a+b%2Bc".
  QByteArray out = QUrl::toPercentEncoding(value, " ");
  out.replace(' ', '+');
  return out;
}

QByteArray formQuery(const Query& query) {
  QByteArray out;
  for (const auto& [key, value] : query) {
    if (!out.isEmpty()) out.append('&');
    out.append(formValue(key));
    out.append('=');
    out.append(formValue(value));
  }
  return out;
}

}  // namespace UrlEncoding
