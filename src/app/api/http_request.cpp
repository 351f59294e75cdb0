#include "app/api/http_request.h"

#include <algorithm>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QSaveFile>
#include <QTimer>
#include <memory>

#include "app/api/network_access.h"
#include "app/api/transport_error.h"

namespace {
bool sameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
             b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// The errors that stand for a complete answer with a 4xx or 5xx status; every other
// error means the answer is missing or cut short.
bool isHttpStatusError(QNetworkReply::NetworkError e) {
  return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) ||
         (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError) ||
         e == QNetworkReply::ProtocolInvalidOperationError ||  // 400, 418
         e == QNetworkReply::ProxyAuthenticationRequiredError;  // 407
}

// The network layer's text may quote the address; show it without user info and query.
QString cleanErrorText(const QString& text, const QUrl& url) {
  QString out = text;
  const QString safe = url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
  for (const QString& form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()})
    if (!form.isEmpty()) out.replace(form, safe);
  return out;
}
}  // namespace

QByteArray HttpRequest::Response::header(const QByteArray& name) const {
  for (const Header& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  return QByteArray();
}

QFuture<HttpRequest::Response> HttpRequest::send(Spec spec) {
  auto promise = std::make_shared<QPromise<Response>>();
  promise->start();
  QFuture<Response> future = promise->future();
  // Owned by the network client as well, so a request still under way when the
  // application quits goes with it instead of outliving everything.
  auto* request = new HttpRequest(std::move(spec), NetworkAccess::manager());
  connect(request, &HttpRequest::finished, request, [promise, request](const Response& r) {
    promise->addResult(r);
    promise->finish();
    request->deleteLater();
  });
  connect(request, &HttpRequest::failed, request, [promise, request](const QString& message, bool timedOut) {
    promise->setException(std::make_exception_ptr(TransportError(message, timedOut, request->_tooLarge)));
    promise->finish();
    request->deleteLater();
  });
  request->start();
  return future;
}

HttpRequest::HttpRequest(Spec spec, QObject* parent)
    : QObject(parent), _spec(std::move(spec)), _originalUrl(_spec.url) {}

HttpRequest::~HttpRequest() { dropReply(); }

void HttpRequest::start() {
  const int first = _spec.headTimeoutMs > 0 ? _spec.headTimeoutMs : _spec.timeoutMs;
  if (first > 0) {
    _deadline = new QTimer(this);
    _deadline->setSingleShot(true);
    connect(_deadline, &QTimer::timeout, this, &HttpRequest::onDeadline);
    _deadline->start(first);
  }
  issue();
}

void HttpRequest::abort() {
  _done = true;
  if (_deadline) _deadline->stop();
  dropReply();
}

void HttpRequest::issue() {
  QNetworkRequest req(_spec.url);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  req.setTransferTimeout(0);
  for (const Header& h : std::as_const(_spec.headers)) req.setRawHeader(h.first, h.second);

  QNetworkAccessManager* nam = NetworkAccess::manager();
  QNetworkReply* reply = nullptr;
  if (!_spec.hasBody && _spec.method == "GET")
    reply = nam->get(req);
  else if (!_spec.hasBody && _spec.method == "DELETE")
    reply = nam->deleteResource(req);
  else
    reply = nam->sendCustomRequest(req, _spec.method, _spec.body);
  // What has arrived waits here only until the next read: a server that sends faster
  // than the answer is taken in is held back instead of filling memory.
  reply->setReadBufferSize(kReadBufferBytes);
  _reply = reply;
  _headSeen = false;
  connect(reply, &QNetworkReply::metaDataChanged, this, &HttpRequest::onMetaData);
  connect(reply, &QNetworkReply::readyRead, this, &HttpRequest::onReadyRead);
  connect(reply, &QNetworkReply::finished, this, &HttpRequest::onFinished);
}

void HttpRequest::onMetaData() {
  if (_done || !_reply || _headSeen) return;
  const QVariant statusAttr = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!statusAttr.isValid()) return;
  const int status = statusAttr.toInt();
  qint64 headerBytes = 0;
  for (const Header& h : _reply->rawHeaderPairs()) headerBytes += h.first.size() + h.second.size() + 4;
  if (headerBytes > kMaxHeaderBytes) {
    _tooLarge = true;
    return fail(headersTooLargeMessage(), false);
  }
  if (followRedirect(status)) return;
  _headSeen = true;
  _response.status = status;
  _response.headers = _reply->rawHeaderPairs();
  bool ok = false;
  const qint64 length = _response.header("Content-Length").toLongLong(&ok);
  if (ok && _spec.maxBodyBytes > 0 && length > _spec.maxBodyBytes) return failTooLarge();
  const bool toFile = !_spec.saveBodyTo.isEmpty() && status >= 200 && status <= 299;
  if (toFile) {
    _file = std::make_unique<QSaveFile>(_spec.saveBodyTo);
    if (!_file->open(QIODevice::WriteOnly)) return fail(QStringLiteral("Could not write ") + _spec.saveBodyTo, false);
  } else if (!_streaming && ok && length > 0 && length < (qint64(1) << 30)) {
    _response.body.reserve(length);
  }
  if (_deadline && _spec.headTimeoutMs > 0) {
    if (_spec.bodyTimeoutMs > 0)
      _deadline->start(_spec.bodyTimeoutMs);
    else
      _deadline->stop();
  }
  emit head(status, _response.headers);
}

void HttpRequest::onReadyRead() {
  if (_done || !_reply) return;
  if (!_headSeen) onMetaData();
  if (!_headSeen || _done || !_reply) return;  // a redirect's body, or aborted by a listener
  if (!_streaming && !_file) return takeInPlace();
  take(_reply->readAll());
}

// Read straight into the answer's body, reserved for its length: a buffer of its own for
// each read would be fresh memory every time, faulted in page by page on the GUI thread.
void HttpRequest::takeInPlace() {
  const qint64 available = _reply->bytesAvailable();
  if (available <= 0) return;
  if (_spec.maxBodyBytes > 0 && _received + available > _spec.maxBodyBytes) {
    _received += available;
    return failTooLarge();
  }
  const qsizetype at = _response.body.size();
  _response.body.resize(at + available);
  const qint64 got = std::max<qint64>(0, _reply->read(_response.body.data() + at, available));
  _response.body.resize(at + got);
  _received += got;
}

// False when the exchange ended on these bytes.
bool HttpRequest::take(const QByteArray& bytes) {
  if (bytes.isEmpty()) return true;
  _received += bytes.size();
  if (_spec.maxBodyBytes > 0 && _received > _spec.maxBodyBytes) {
    failTooLarge();
    return false;
  }
  if (_streaming) {
    emit chunk(bytes);
    return !_done;
  }
  if (_file) {
    if (_file->write(bytes) != bytes.size()) {
      fail(QStringLiteral("Could not write ") + _spec.saveBodyTo, false);
      return false;
    }
    return true;
  }
  _response.body.append(bytes);
  return true;
}

QString HttpRequest::tooLargeMessage(qint64 maxBodyBytes) {
  const qint64 mb = maxBodyBytes / (1024 * 1024);
  return mb >= 1 ? QStringLiteral("The server's answer is larger than %1 MB.").arg(mb)
                 : QStringLiteral("The server's answer is larger than %1 KB.").arg(qMax<qint64>(1, maxBodyBytes / 1024));
}

QString HttpRequest::headersTooLargeMessage() {
  return QStringLiteral("The server's answer headers are larger than %1 KB.").arg(kMaxHeaderBytes / 1024);
}

void HttpRequest::failTooLarge() {
  _tooLarge = true;
  fail(tooLargeMessage(_spec.maxBodyBytes), false);
}

void HttpRequest::onFinished() {
  if (_done || !_reply) return;
  QNetworkReply* reply = _reply;
  const QNetworkReply::NetworkError error = reply->error();
  const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (error != QNetworkReply::NoError && !(statusAttr.isValid() && isHttpStatusError(error))) {
    fail(cleanErrorText(reply->errorString(), _spec.url), false);
    return;
  }
  if (!_headSeen) onMetaData();
  if (_done || _reply != reply) return;  // followed a redirect
  if (!_headSeen) {
    fail(QStringLiteral("The server sent no HTTP answer."), false);
    return;
  }
  onReadyRead();
  if (_done) return;
  if (_file) {
    if (!_file->commit()) {
      _file.reset();
      return fail(QStringLiteral("Could not write ") + _spec.saveBodyTo, false);
    }
    _file.reset();
    _response.savedToFile = true;
  }
  _done = true;
  if (_deadline) _deadline->stop();
  dropReply();
  emit finished(_response);
}

void HttpRequest::onDeadline() {
  if (_done) return;
  fail(QStringLiteral("Request timed out."), true);
}

bool HttpRequest::followRedirect(int status) {
  if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return false;
  const QByteArray location = _reply->rawHeader("Location");
  if (location.isEmpty()) return false;
  const bool readOnly = _spec.method == "GET" || _spec.method == "HEAD";
  // Other methods follow only the redirects that say how to repeat them.
  if (!readOnly && status != 303 && status != 307 && status != 308) return false;
  const QUrl target = _spec.url.resolved(QUrl::fromEncoded(location));
  if (!target.isValid() || (target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https")))
    return false;
  if (++_hops > kMaxRedirects) {
    fail(QStringLiteral("Too many redirects."), false);
    return true;
  }
  if (status == 303 && _spec.method != "HEAD") {
    _spec.method = "GET";
    _spec.body.clear();
    _spec.hasBody = false;
  }
  // The credentials belong to the server that was asked, never to the one it points at.
  if (!sameOrigin(target, _originalUrl)) {
    for (qsizetype i = _spec.headers.size() - 1; i >= 0; --i)
      if (_spec.headers[i].first.compare("Authorization", Qt::CaseInsensitive) == 0) _spec.headers.removeAt(i);
  }
  _spec.url = target;
  dropReply();
  issue();
  return true;
}

void HttpRequest::fail(const QString& message, bool timedOut) {
  if (_done) return;
  _done = true;
  if (_file) {
    _file->cancelWriting();
    _file.reset();  // the file in place, if any, stays as it was
  }
  _response.body.clear();
  if (_deadline) _deadline->stop();
  dropReply();
  emit failed(message, timedOut);
}

void HttpRequest::dropReply() {
  if (!_reply) return;
  QNetworkReply* reply = _reply;
  _reply = nullptr;
  reply->disconnect(this);
  // Aborting from inside one of the reply's own signals upsets its bookkeeping: do it
  // on the next turn of the loop, with nobody listening any more.
  QMetaObject::invokeMethod(
      reply,
      [reply]() {
        if (reply->isRunning()) reply->abort();
        reply->deleteLater();
      },
      Qt::QueuedConnection);
}
