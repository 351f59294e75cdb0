/*
 * Keeps one streaming GET open at a time and turns its "data:" lines into changes signals. start()
 * and resume() arm a zero-delay timer that runs connectNow(); the request's head signal then opens
 * or rejects the stream, its chunks go through the line buffer to handleLine(), and an ending
 * leads through onDisconnected() back to the timer. The running, paused, refused and disposed
 * flags gate each attempt. Callbacks compare the id they captured with _attemptId to recognise an
 * attempt that was aborted.
 */
#include "app/api/sync_service.h"

#include "app/api/api_json.h"
#include "app/api/corvel_client.h"
#include "app/api/http_request.h"

SyncService::SyncService(CorvelClient* client, QObject* parent) : QObject(parent), _client(client) {
  _reconnect.setSingleShot(true);
  connect(&_reconnect, &QTimer::timeout, this, &SyncService::connectNow);
  _backoffMs = _timing.initialBackoffMs;
}

SyncService::~SyncService() { abortAttempt(); }

void SyncService::setTiming(const Timing& timing) {
  _timing = timing;
  _backoffMs = timing.initialBackoffMs;
}

void SyncService::start() {
  if (_running || _disposed) return;
  _running = true;
  // A start is the way out of a refusal: no attempt is made while _refused is set. A pause is not
  // lifted here, so a service started while paused first connects on resume().
  _refused = false;
  unauthorized.set(false);
  _backoffMs = _timing.initialBackoffMs;
  scheduleConnect(true);
}

void SyncService::stop() {
  _running = false;
  cancelReconnect();
  abortAttempt();
  connected.set(false);
}

void SyncService::restart() {
  stop();
  start();
}

void SyncService::pause() {
  if (_paused) return;
  _paused = true;
  cancelReconnect();
  abortAttempt();
  connected.set(false);
}

void SyncService::resume() {
  if (!_paused) return;
  _paused = false;
  if (_running && !_refused) {
    _backoffMs = _timing.initialBackoffMs;
    scheduleConnect(true);
  }
}

void SyncService::dispose() {
  stop();
  _disposed = true;
}

void SyncService::scheduleConnect(bool immediate) {
  if (!_running || _paused || _refused || _disposed) return;
  const int delay = immediate ? 0 : _backoffMs;
  _reconnect.start(delay);
  emit reconnectScheduled(delay);
}

void SyncService::cancelReconnect() { _reconnect.stop(); }

void SyncService::abortAttempt() {
  ++_attemptId;  // whatever the old attempt still reports is stale now
  if (!_attempt) return;
  HttpRequest* attempt = _attempt;
  // Cleared before abort(), so a signal sent from inside it finds neither a current attempt nor a
  // matching id.
  _attempt = nullptr;
  attempt->abort();
  // This can run inside the request's own head or finished signal, where a direct delete would
  // destroy the sender in the middle of its call.
  attempt->deleteLater();
}

void SyncService::connectNow() {
  if (!_running || _paused || _refused || _disposed) return;
  if (!_client || !_client->isConfigured()) {
    scheduleConnect();
    return;
  }
  abortAttempt();
  HttpRequest::Spec spec;
  spec.method = "GET";
  spec.url = _client->streamUri();
  spec.headers = {_client->authorizationHeader(), {"Accept", "text/event-stream"}, {"Cache-Control", "no-cache"}};
  auto* attempt = new HttpRequest(spec, this);
  attempt->setStreaming(true);
  // Taken after abortAttempt() has raised the counter; captured earlier, it would make the new
  // attempt's callbacks look stale.
  const quint64 id = _attemptId;
  _attempt = attempt;
  connect(attempt, &HttpRequest::head, this, [this, id](int status, const QList<HttpRequest::Header>&) {
    if (id != _attemptId) return;
    if (status == 401) {
      _refused = true;
      unauthorized.set(true);
      connected.set(false);
      abortAttempt();
      return;
    }
    if (status < 200 || status > 299) {
      abortAttempt();
      onDisconnected();
      return;
    }
    _backoffMs = _timing.initialBackoffMs;
    // A half line left by the last stream must not be joined to the first line of this one.
    _lines = LineBuffer();
    connected.set(true);
  });
  connect(attempt, &HttpRequest::chunk, this, [this, id](const QByteArray& bytes) {
    for (const QString& line : _lines.add(bytes)) {
      if (id != _attemptId) return;  // a listener stopped the service meanwhile
      handleLine(line);
    }
  });
  auto ended = [this, id]() {
    if (id != _attemptId) return;
    abortAttempt();
    onDisconnected();
  };
  connect(attempt, &HttpRequest::finished, this, ended);
  connect(attempt, &HttpRequest::failed, this, ended);
  attempt->start();
}

void SyncService::onDisconnected() {
  connected.set(false);
  if (!_running || _paused || _refused) return;
  scheduleConnect();
  // Doubled after the scheduling, so the present failure still waits the old time: 2000, 4000,
  // 8000, 16000, then 30000 ms, since 32000 is capped. A 2xx head starts the row again.
  _backoffMs = qMin(_backoffMs * 2, _timing.maxBackoffMs);
}

std::optional<Change> SyncService::changeOfLine(const QString& line) {
  if (line.isEmpty() || line.startsWith(QLatin1Char(':'))) return std::nullopt;
  if (!line.startsWith(QLatin1String("data:"))) return std::nullopt;
  const QString data = line.mid(5).trimmed();
  if (data.isEmpty()) return std::nullopt;
  const Json parsed = ApiJson::tryParse(data.toUtf8());
  if (!parsed.is_object()) return std::nullopt;
  try {
    return Change::fromJson(parsed);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void SyncService::handleLine(const QString& line) {
  const std::optional<Change> change = changeOfLine(line);
  if (change && !_disposed) emit changes(*change);
}
