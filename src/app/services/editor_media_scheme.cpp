/*
 * Serves the editor page's media requests by passing path, width and page number to a lookup
 * function and replying with the bytes it gives. The lookup may answer later; a request without a
 * lookup or without a resource fails as not found.
 */
#include "app/services/editor_media_scheme.h"

#include <QBuffer>
#include <QPointer>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>

EditorMediaScheme::EditorMediaScheme(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

void EditorMediaScheme::setLookup(Lookup lookup) { _lookup = std::move(lookup); }

std::optional<int> EditorMediaScheme::intQueryValue(const QUrl& url, const QString& key) {
  const QUrlQuery query(url);
  if (!query.hasQueryItem(key)) return std::nullopt;
  bool ok = false;
  const int value = query.queryItemValue(key).trimmed().toInt(&ok);
  // "w=320" gives 320, while "w=3.5" and "w=wide" give none, just as a missing key does.
  return ok ? std::optional<int>(value) : std::nullopt;
}

void EditorMediaScheme::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (!_lookup) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  QPointer<QWebEngineUrlRequestJob> guard(job);
  _lookup(url.path(), intQueryValue(url, QStringLiteral("w")), intQueryValue(url, QStringLiteral("page")),
          [guard](std::optional<Resource> resource) {
            // The page may have dropped the request (or itself) meanwhile.
            if (!guard) return;
            if (!resource) {
              guard->fail(QWebEngineUrlRequestJob::UrlNotFound);
              return;
            }
            // The job reads the buffer after this function has returned, so the job owns it. The
            // data is set before opening, as QBuffer refuses setData() once open.
            auto* buffer = new QBuffer(guard);
            buffer->setData(resource->bytes);
            buffer->open(QIODevice::ReadOnly);
            guard->reply(resource->contentType.toUtf8(), buffer);
          });
}
