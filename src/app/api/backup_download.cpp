/*
 * Streams a backup into the file partPath() names and renames it to the chosen path once its size
 * checks out. start() resets the state and request() sends one attempt, whose signals lead to
 * onHead(), onChunk(), and then onFinished() or onCut(). A cut that can be resumed goes through
 * retryLater() back to request(), which asks for the bytes from _received on; fail() ends the
 * download and removes the part file. Each request's callbacks hold the _attempt they were made
 * under and do nothing once it has moved on.
 */
#include "app/api/backup_download.h"

#include <QFileInfo>
#include <QTimer>
#include <cstdio>

#include "app/api/corvel_client.h"

namespace {
// Bytes kept of an error answer for its message; the rest is dropped.
constexpr qint64 kErrorBodyBytes = 4096;

// "bytes 100-199/1000" -> 100 and 1000 (total -1 when "*"); false when unreadable.
bool parseContentRange(const QByteArray& value, qint64* first, qint64* total) {
  const QByteArray v = value.trimmed();
  if (!v.startsWith("bytes ")) return false;
  const qsizetype dash = v.indexOf('-'), slash = v.indexOf('/');
  if (dash < 0 || slash < dash) return false;
  bool ok = false;
  *first = v.mid(6, dash - 6).trimmed().toLongLong(&ok);
  if (!ok) return false;
  const QByteArray t = v.mid(slash + 1).trimmed();
  *total = t == "*" ? -1 : t.toLongLong(&ok);
  return t == "*" || ok;
}

QByteArray header(const QList<HttpRequest::Header>& headers, const QByteArray& name) {
  for (const HttpRequest::Header& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  return QByteArray();
}
}  // namespace

BackupDownload::BackupDownload(CorvelClient* client, QObject* parent) : QObject(parent), _client(client) {
  _idle = new QTimer(this);
  _idle->setSingleShot(true);
  connect(_idle, &QTimer::timeout, this, [this] { onCut(QStringLiteral("The download stalled.")); });
}

BackupDownload::~BackupDownload() {
  if (_running) cancel();
}

void BackupDownload::start(const QString& downloadId, const QString& path, qint64 expectedBytes) {
  if (_running) cancel();
  _downloadId = downloadId;
  _path = path;
  // Zero stands for an unknown size in the checks below, so a negative one becomes zero.
  _expected = qMax<qint64>(0, expectedBytes);
  _total = _expected;
  _received = 0;
  _resumes = 0;
  _rangesTaken = false;
  _running = true;
  if (!restartFile()) {
    // Reported from the event loop, after start() has returned. A cancel() or another start()
    // before then moves _attempt on and silences it.
    QTimer::singleShot(0, this, [this, attempt = _attempt] {
      if (attempt == _attempt) fail(QStringLiteral("Could not write to %1.").arg(QFileInfo(_path).fileName()));
    });
    return;
  }
  request();
}

// Empties the file and sets _received to 0 together, so the next request carries no Range header
// and asks for everything.
bool BackupDownload::restartFile() {
  _file.close();
  _file.setFileName(partPath(_path));
  _received = 0;
  return _file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void BackupDownload::request() {
  ++_attempt;
  _status = 0;
  _errorBody.clear();
  HttpRequest::Spec spec;
  spec.method = "GET";
  spec.url = _client->uri(QStringLiteral("/api/backup/data"), UrlEncoding::Query{{QStringLiteral("id"), _downloadId}});
  spec.headers = {_client->authorizationHeader(), {"Accept", "*/*"}};
  // The part file stays open between attempts: with 1000 bytes written this asks for
  // "bytes=1000-", and the new chunks follow on at that place.
  if (_received > 0) spec.headers.append(HttpRequest::Header("Range", "bytes=" + QByteArray::number(_received) + "-"));
  spec.headTimeoutMs = _options.headTimeoutMs;
  auto* req = new HttpRequest(spec, this);
  req->setStreaming(true);
  const int attempt = _attempt;
  connect(req, &HttpRequest::head, this, [this, attempt](int status, const QList<HttpRequest::Header>& headers) {
    if (attempt == _attempt) onHead(status, headers);
  });
  connect(req, &HttpRequest::chunk, this, [this, attempt](const QByteArray& bytes) {
    if (attempt == _attempt) onChunk(bytes);
  });
  connect(req, &HttpRequest::finished, this, [this, attempt](const HttpRequest::Response&) {
    if (attempt == _attempt) onFinished();
  });
  connect(req, &HttpRequest::failed, this, [this, attempt](const QString& message, bool) {
    if (attempt == _attempt) onCut(message);
  });
  _request = req;
  req->start();
}

void BackupDownload::onHead(int status, const QList<HttpRequest::Header>& headers) {
  _status = status;
  // The body of an error answer goes to _errorBody, and onFinished() makes the message from it.
  if (status < 200 || status > 299) return;
  if (header(headers, "Accept-Ranges").trimmed().compare("bytes", Qt::CaseInsensitive) == 0) _rangesTaken = true;
  bool ok = false;
  const qint64 length = header(headers, "Content-Length").trimmed().toLongLong(&ok);
  if (status == 206) {
    qint64 first = 0, whole = -1;
    if (!parseContentRange(header(headers, "Content-Range"), &first, &whole) || first != _received) {
      // Not the rest of what we have: start over on a fresh file. That is a retry like
      // any other, or a server that always answers so would be asked forever.
      dropRequest();
      if (_resumes >= _options.maxResumes) return fail(QStringLiteral("The server did not resume the download."));
      if (!restartFile()) return fail(QStringLiteral("Could not write to %1.").arg(QFileInfo(_path).fileName()));
      return retryLater();
    }
    // A total given as "*" arrives as -1 and leaves the earlier _total standing.
    if (whole > 0) _total = whole;
    _rangesTaken = true;
  } else {
    // A whole answer: whatever was kept from a cut goes.
    if (_received > 0 && !restartFile())
      return fail(QStringLiteral("Could not write to %1.").arg(QFileInfo(_path).fileName()));
    if (ok && length >= 0) _total = length;
  }
  _idle->start(_options.idleTimeoutMs);
  emit progress(_received, _total);
}

void BackupDownload::onChunk(const QByteArray& bytes) {
  if (_status < 200 || _status > 299) {
    if (_errorBody.size() < kErrorBodyBytes) _errorBody.append(bytes.left(kErrorBodyBytes - _errorBody.size()));
    return;
  }
  // Nothing past the announced size is written: an answer that goes on would fill the disk.
  const qint64 limit = _total > 0 && _expected > 0 ? qMin(_total, _expected) : qMax(_total, _expected);
  // With both sizes known the limit is the smaller, with one unknown it is the other, and 0 means
  // that neither is known.
  if (limit > 0 && _received + bytes.size() > limit)
    return fail(QStringLiteral("The download is larger than the server announced."));
  if (_file.write(bytes) != bytes.size())
    return fail(QStringLiteral("Could not write to %1.").arg(QFileInfo(_path).fileName()));
  // Counted after the full write, because the next Range header starts from this number.
  _received += bytes.size();
  _idle->start(_options.idleTimeoutMs);
  emit progress(_received, _total);
}

void BackupDownload::onFinished() {
  _idle->stop();
  _request = nullptr;
  if (_status == 401) return fail(QStringLiteral("A write token is required."));
  if (_status < 200 || _status > 299) {
    const QString message = ApiJson::stringMember(CorvelClient::decodeMap(_errorBody), "error").trimmed();
    return fail(message.isEmpty() ? QStringLiteral("Download failed (%1).").arg(_status) : message);
  }
  // Too few bytes may be resumed. Reaching _total but not _expected, say 900 of 1000, is final,
  // since the server itself announced 900.
  if (_total > 0 && _received < _total) return onCut(QStringLiteral("The download was cut short."));
  if ((_total > 0 && _received != _total) || (_expected > 0 && _received != _expected))
    return fail(QStringLiteral("The download does not have the size the server announced."));
  // Buffered bytes can still fail to reach the disk; flushing shows that before the rename
  // replaces the older file.
  if (!_file.flush()) return fail(QStringLiteral("Could not write to %1.").arg(QFileInfo(_path).fileName()));
  _file.close();
  // rename() replaces an older file of that name in one step, so the chosen name holds
  // either the old file or the complete new one.
  if (std::rename(QFile::encodeName(partPath(_path)).constData(), QFile::encodeName(_path).constData()) != 0)
    return fail(QStringLiteral("Could not write to %1.").arg(QFileInfo(_path).fileName()));
  _running = false;
  emit finished(_path);
}

void BackupDownload::onCut(const QString& message) {
  _idle->stop();
  dropRequest();
  if (!_running) return;
  // A cut before the first byte, or from a server that has not shown it takes ranges, fails at
  // once.
  const bool canResume = _rangesTaken && _received > 0 && _resumes < _options.maxResumes;
  if (!canResume) return fail(message.isEmpty() ? QStringLiteral("The download failed.") : message);
  retryLater();
}

void BackupDownload::retryLater() {
  // The wait doubles with each retry up to 64 times the first: a base of 1000 ms gives 1, 2, 4
  // seconds and stays at 64 from the seventh on.
  const int delay = _options.resumeDelayMs << qMin(_resumes, 6);
  ++_resumes;
  // Also silences late signals of the attempt that was just dropped.
  const int attempt = ++_attempt;
  QTimer::singleShot(delay, this, [this, attempt] {
    if (_running && attempt == _attempt) request();
  });
}

void BackupDownload::dropRequest() {
  if (!_request) return;
  HttpRequest* req = _request;
  _request = nullptr;
  req->abort();
  // This can run inside one of the request's own signals, so the object has to outlive the call.
  req->deleteLater();
}

void BackupDownload::fail(const QString& message) {
  cancel();
  // Sent last, with the state already reset, so a listener can call start() from it.
  emit failed(message);
}

void BackupDownload::cancel() {
  // Makes a waiting retry and late signals of the request do nothing.
  ++_attempt;
  _idle->stop();
  dropRequest();
  _running = false;
  _file.close();
  QFile::remove(partPath(_path));
}
