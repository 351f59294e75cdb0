/*
 * Hands each media request to the app's EditorMediaScheme and turns its answer into the engine's
 * reply. Without a scheme, or with no resource in the answer, the job fails as not found.
 */
#include "web/media_scheme_handler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

MediaSchemeHandler::MediaSchemeHandler(EditorMediaScheme* scheme, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), _scheme(scheme) {}

void MediaSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  if (!_scheme) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  QPointer<QWebEngineUrlRequestJob> guard(job);
  _scheme->serve(job->requestUrl(), [guard](std::optional<EditorMediaScheme::Resource> resource) {
    // The page may have dropped the request (or itself) meanwhile.
    if (!guard) return;
    if (!resource) {
      guard->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    // Owned by the job, because the engine still reads from the buffer after reply() has returned.
    auto* buffer = new QBuffer(guard);
    buffer->setData(resource->bytes);
    buffer->open(QIODevice::ReadOnly);
    guard->reply(resource->contentType.toUtf8(), buffer);
  });
}
