/*
 * Builds and parses the links by which notes refer to each other.
 */
#include "app/models/note_link.h"

#include <QUrl>

QString noteLinkUrl(const QString& noteId) { return QStringLiteral("corvel://note/") + noteId; }

std::optional<QString> noteLinkId(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  if (url.scheme().toLower() != QLatin1String("corvel") || url.host().toLower() != QLatin1String("note"))
    return std::nullopt;
  // Segments are split before decoding, so an escaped "/" stays inside its segment.
  QString path = url.path(QUrl::FullyEncoded);
  // Without this the first section of "/abc" would be the empty text before the slash.
  if (path.startsWith(u'/')) path.remove(0, 1);
  const QString first = path.section(u'/', 0, 0);
  const QString id = QUrl::fromPercentEncoding(first.toUtf8()).trimmed();
  if (id.isEmpty()) return std::nullopt;
  return id;
}
