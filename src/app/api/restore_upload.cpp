/*
 * Uploads a local file in strict sequence: a begin request yields an id, PUT requests carry the
 * file chunk by chunk, and a commit request closes the exchange. Each step starts from the
 * previous answer's callback, so chunks are neither sent in parallel nor out of order. _run
 * numbers the attempts: those callbacks keep the number they started with and do nothing once
 * start or cancel has raised it.
 */
#include "app/api/restore_upload.h"

#include <QTimer>

#include "app/api/corvel_client.h"
#include "app/api/url_encoding.h"
#include "app/util/futures.h"

RestoreUpload::RestoreUpload(CorvelClient* client, QObject* parent) : QObject(parent), _client(client) {}

void RestoreUpload::start(const QString& path) {
  // Must come before the fields below change: the DELETE for the old upload is built from its id,
  // base address and authorization.
  if (_running) cancel();
  ++_run;
  _running = true;
  _restoreId.clear();
  _sent = 0;
  _file.close();
  _file.setFileName(path);
  // Taken once per run, so every request of an upload, the DELETE included, uses the same server
  // and authorization.
  _auth = _client->authorizationHeader();
  _base = _client->baseUrl();
  if (!_file.open(QIODevice::ReadOnly)) {
    // Reported on a later turn of the event loop, so failed is not emitted from inside start; a
    // start or cancel in between drops it.
    QTimer::singleShot(0, this, [this, run = _run] {
      if (run == _run) fail(QStringLiteral("Could not read that file."));
    });
    return;
  }
  _total = _file.size();
  begin();
}

QFuture<HttpRequest::Response> RestoreUpload::post(const QUrl& url, const QByteArray& body, bool chunk) {
  HttpRequest::Spec spec;
  spec.method = chunk ? "PUT" : "POST";
  spec.url = url;
  spec.headers = {_auth};
  if (chunk) spec.headers.append(HttpRequest::Header("Content-Type", "application/octet-stream"));
  spec.body = body;
  spec.hasBody = true;
  spec.timeoutMs = kRequestTimeoutMs;
  spec.maxBodyBytes = CorvelClient::kSmallAnswerBytes;
  return HttpRequest::send(spec);
}

void RestoreUpload::begin() {
  const int run = _run;
  Futures::onFailed(
      Futures::then(post(QUrl(_base + QStringLiteral("/api/restore/begin")), QByteArray(), false), this,
                    [this, run](const HttpRequest::Response& r) {
                      if (run != _run) return;
                      // A 4xx or 5xx arrives here as an ordinary answer; time-outs and broken
                      // connections reach the handler below.
                      if (r.status != 200) return fail(couldNotStartText());
                      _restoreId = ApiJson::stringMember(CorvelClient::decodeMap(r.body), "id").trimmed();
                      // An id that is no path segment of its own is no restore we can address.
                      if (_restoreId.isEmpty() || _restoreId == QLatin1String(".") ||
                          _restoreId == QLatin1String(".."))
                        return fail(failedText());
                      sendNext();
                    }),
      this, [this, run](const std::exception&) {
        if (run == _run) fail(failedText());
      });
}

void RestoreUpload::sendNext() {
  // A file of two and a half chunks takes two full PUTs and a half one, then commits; an empty
  // file goes straight from begin to commit.
  if (_sent >= _total) return commit();
  const qint64 want = qMin(_total - _sent, kChunkBytes);
  const QByteArray bytes = _file.read(want);
  if (bytes.size() != want) {
    // The file shrank or could not be read: stop here instead of sending short chunks.
    sendDelete();
    return fail(unreadableText());
  }
  const int run = _run;
  QUrl url(_base + QStringLiteral("/api/restore/") + UrlEncoding::pathSegment(_restoreId));
  Futures::onFailed(Futures::then(post(url, bytes, true), this,
                                  [this, run, want](const HttpRequest::Response& r) {
                                    if (run != _run) return;
                                    if (r.status != 200) {
                                      sendDelete();
                                      return fail(partwayText());
                                    }
                                    // Counted only after a 200, so progress reports what the
                                    // server has accepted, not what was read.
                                    _sent += want;
                                    emit progress(_sent, _total);
                                    sendNext();
                                  }),
                    this, [this, run](const std::exception&) {
                      if (run != _run) return;
                      sendDelete();  // best effort: the server may be gone
                      fail(failedText());
                    });
}

void RestoreUpload::commit() {
  _file.close();
  const int run = _run;
  QUrl url(_base + QStringLiteral("/api/restore/") + UrlEncoding::pathSegment(_restoreId) + QStringLiteral("/commit"));
  Futures::onFailed(Futures::then(post(url, QByteArray(), false), this,
                                  [this, run](const HttpRequest::Response& r) {
                                    if (run != _run) return;
                                    if (r.status != 200) return fail(notAppliedText());
                                    _running = false;
                                    emit committed();
                                  }),
                    this, [this, run](const std::exception&) {
                      if (run == _run) fail(failedText());
                    });
}

void RestoreUpload::sendDelete() {
  // Before begin is answered there is no id to address, so nothing is sent.
  if (_restoreId.isEmpty()) return;
  HttpRequest::Spec spec;
  spec.method = "DELETE";
  spec.url = QUrl(_base + QStringLiteral("/api/restore/") + UrlEncoding::pathSegment(_restoreId));
  spec.headers = {_auth};
  spec.timeoutMs = 20000;
  spec.maxBodyBytes = CorvelClient::kSmallAnswerBytes;
  // Its answer changes nothing here.
  HttpRequest::send(spec).then([](const HttpRequest::Response&) {}).onFailed([](const std::exception&) {});
}

// Clears _running before the signal, so a listener that calls start from it does not set off a
// cancel. Sends no DELETE itself; callers that want one do so first.
void RestoreUpload::fail(const QString& message) {
  _running = false;
  _file.close();
  emit failed(message);
}

void RestoreUpload::cancel() {
  if (!_running) return;
  // Silences the callbacks of a request still under way; the request itself is not aborted.
  ++_run;
  _running = false;
  _file.close();
  sendDelete();
}
