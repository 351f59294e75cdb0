/*
 * Serves scripted HTTP/1.1 answers on the loopback interface, driven by the event loop of its
 * thread. Bytes from a socket collect in a buffer per connection until takeRequest() can cut out a
 * whole request, which is logged, announced and matched to a route by dispatch(). The handler's
 * Response then decides how answer() writes it: plain, cut short, chunked, endless or as an open
 * stream. A connection serves one request at a time, with its busy flag set from dispatch until
 * finished() clears it.
 */
#include "support/test_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {
QByteArray reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}
}  // namespace

// An empty, malformed or scalar body gives Null, so a caller cannot tell these apart.
QJsonValue TestHttpServer::Request::json() const {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError) return QJsonValue(QJsonValue::Null);
  if (doc.isArray()) return doc.array();
  if (doc.isObject()) return doc.object();
  return QJsonValue(QJsonValue::Null);
}

TestHttpServer::Response TestHttpServer::Response::json(const QByteArray& body, int status) {
  Response r;
  r.status = status;
  r.body = body;
  return r;
}

// QJsonDocument holds only objects and arrays, so a scalar is wrapped in an array and the brackets
// are cut off again: 5 becomes [5] and then 5.
TestHttpServer::Response TestHttpServer::Response::json(const QJsonValue& value, int status) {
  QByteArray body;
  if (value.isObject())
    body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
  else if (value.isArray())
    body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
  else
    body = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
  return json(body, status);
}

TestHttpServer::Response TestHttpServer::Response::text(const QByteArray& body, int status,
                                                        const QByteArray& type) {
  Response r;
  r.status = status;
  r.body = body;
  r.contentType = type;
  return r;
}

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent), _server(new QTcpServer(this)) {
  connect(_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
}

// abort() can emit disconnected at once, so the handlers are detached first and do not run on a
// server that is being destroyed. keys() is a copy, which keeps the loop independent of the map.
TestHttpServer::~TestHttpServer() {
  for (QTcpSocket* s : _connections.keys()) {
    s->disconnect(this);
    s->abort();
  }
}

// Port 0 lets the system pick a free port, so baseUrl() and port() are meaningful only after this
// has succeeded.
bool TestHttpServer::listen() { return _server->listen(QHostAddress::LocalHost, 0); }

QString TestHttpServer::baseUrl() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(_server->serverPort());
}

quint16 TestHttpServer::port() const { return _server->serverPort(); }

void TestHttpServer::route(const QByteArray& method, const QString& path, Handler handler) {
  _routes.append({method, path, false, std::move(handler), {}});
}

void TestHttpServer::routePrefix(const QByteArray& method, const QString& prefix, Handler handler) {
  _routes.append({method, prefix, true, std::move(handler), {}});
}

// Anchoring makes the pattern cover the whole path. It also keeps the stored pattern text
// non-empty, which is how dispatch() recognises this kind of route.
void TestHttpServer::routePattern(const QByteArray& method, const QString& pattern, Handler handler) {
  _routes.append({method, QString(), false, std::move(handler),
                  QRegularExpression(QRegularExpression::anchoredPattern(pattern))});
}

void TestHttpServer::routeJson(const QByteArray& method, const QString& path, const QByteArray& body,
                               int status) {
  route(method, path, [body, status](const Request&) { return Response::json(body, status); });
}

QList<TestHttpServer::Request> TestHttpServer::requestsTo(const QString& path) const {
  QList<Request> out;
  for (const Request& r : _log)
    if (r.path == path) out << r;
  return out;
}

QList<TestHttpServer::Request> TestHttpServer::requestsTo(const QByteArray& method, const QString& path) const {
  QList<Request> out;
  for (const Request& r : _log)
    if (r.method == method && r.path == path) out << r;
  return out;
}

// Entries of closed streams stay in the list, so the socket state is checked rather than the list
// size.
int TestHttpServer::openStreams() const {
  int n = 0;
  for (const auto& s : _streams)
    if (s && s->state() == QAbstractSocket::ConnectedState) ++n;
  return n;
}

void TestHttpServer::pushStream(const QByteArray& bytes) {
  for (const auto& s : std::as_const(_streams)) {
    if (!s || s->state() != QAbstractSocket::ConnectedState) continue;
    s->write(bytes);
    s->flush();
  }
}

// The list is emptied before the sockets close, so openStreams() gives 0 from here on even while a
// socket still has bytes to send.
void TestHttpServer::closeStreams() {
  const auto streams = _streams;
  _streams.clear();
  for (const auto& s : streams)
    if (s) s->disconnectFromHost();
}

void TestHttpServer::onNewConnection() {
  while (QTcpSocket* socket = _server->nextPendingConnection()) {
    _connections.insert(socket, {});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
    // Removing the entry lets later callbacks see that the connection is gone; deleteLater() is
    // needed because the socket is still emitting its signal.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
      _connections.remove(socket);
      socket->deleteLater();
    });
  }
}

// True means one request was moved from the buffer to out. False with bad unset means that more
// bytes are needed: the buffer is left whole and parsed from its start next time. False with bad
// set means the request cannot be parsed.
bool TestHttpServer::takeRequest(QByteArray& buffer, Request* out, bool* bad) {
  *bad = false;
  const int headEnd = buffer.indexOf("\r\n\r\n");
  if (headEnd < 0) return false;
  const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  if (first.size() < 3) {
    *bad = true;
    return false;
  }
  Request r;
  r.method = first[0];
  const QByteArray target = first[1];
  const int q = target.indexOf('?');
  r.rawPath = q < 0 ? target : target.left(q);
  r.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
  // Routes and the log compare this decoded path; rawPath keeps the escapes as sent.
  r.path = QUrl::fromPercentEncoding(r.rawPath);
  r.query = QUrlQuery(QString::fromUtf8(r.rawQuery));
  for (int i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const int colon = line.indexOf(':');
    if (colon <= 0) continue;
    // Names are stored in lower case, which the lookups below rely on.
    r.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
  }
  qsizetype pos = headEnd + 4;
  if (r.header("transfer-encoding").toLower() == "chunked") {
    QByteArray body;
    while (true) {
      const qsizetype lineEnd = buffer.indexOf("\r\n", pos);
      if (lineEnd < 0) return false;
      bool ok = false;
      const qint64 size = buffer.mid(pos, lineEnd - pos).split(';').first().trimmed().toLongLong(&ok, 16);
      if (!ok) {
        *bad = true;
        return false;
      }
      // Waits for the chunk's data and its closing line break. For "5\r\nhello\r\n0\r\n\r\n" the
      // first chunk needs 10 bytes and moves pos to 10; the zero chunk needs all 15 and ends the
      // body.
      if (buffer.size() < lineEnd + 2 + size + 2) return false;
      body += buffer.mid(lineEnd + 2, size);
      pos = lineEnd + 2 + size + 2;
      if (size == 0) break;
    }
    r.body = body;
  } else {
    // Text that is not a number counts as 0, giving an empty body.
    const qint64 length = r.header("content-length").toLongLong();
    if (buffer.size() < pos + length) return false;
    r.body = buffer.mid(pos, length);
    pos += length;
  }
  // Bytes after this request belong to the next one and stay.
  buffer.remove(0, pos);
  *out = r;
  return true;
}

// Also called by finished() without new data, to take up what is already buffered.
void TestHttpServer::onReadyRead(QTcpSocket* socket) {
  auto it = _connections.find(socket);
  if (it == _connections.end()) return;
  it->buffer += socket->readAll();
  // Keeps pipelined requests from being answered out of order or interleaved.
  if (it->busy) return;
  Request request;
  bool bad = false;
  if (takeRequest(it->buffer, &request, &bad)) {
    it->busy = true;
    // Logged before routing, so requests that get a 404 or no answer are in the log too.
    _log.append(request);
    emit requestReceived(request);
    dispatch(socket, request);
  } else if (bad) {
    socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
  }
}

// An exact path wins over a pattern, and a pattern over a prefix. Among prefixes the longest wins,
// so "/notes/a/b" goes to "/notes/a" rather than "/notes"; between equals the route added first is
// kept.
void TestHttpServer::dispatch(QTcpSocket* socket, const Request& request) {
  const Route* best = nullptr;
  const Route* matched = nullptr;
  for (const Route& route : _routes) {
    if (route.method != request.method) continue;
    if (!route.pattern.pattern().isEmpty()) {
      if (!matched && route.pattern.match(request.path).hasMatch()) matched = &route;
      continue;
    }
    if (!route.prefix && route.path == request.path) {
      best = &route;
      break;
    }
    if (route.prefix && request.path.startsWith(route.path) &&
        (!best || (best->prefix && route.path.size() > best->path.size())))
      best = &route;
  }
  // Settled after the loop because an exact route may be registered later than the pattern.
  if (matched && (!best || best->prefix)) best = matched;
  const Response response =
      best ? best->handler(request) : Response::json(QByteArray(R"({"error":"not found"})"), 404);
  // The connection stays busy, so further requests on it are buffered but not served.
  if (response.hang) return;
  if (response.delayMs > 0) {
    // The client may disconnect during the delay, which deletes the socket; the guard is then null
    // and the answer is dropped.
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(response.delayMs, this, [this, guard, response]() {
      if (guard) answer(guard, response);
    });
  } else {
    answer(socket, response);
  }
}

// The first body form that applies is used, in the order of the branches below; each must send a
// head that fits how its body ends.
void TestHttpServer::answer(QTcpSocket* socket, const Response& response) {
  QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
  if (!response.contentType.isEmpty()) head += "Content-Type: " + response.contentType + "\r\n";
  for (const auto& h : response.headers) head += h.first + ": " + h.second + "\r\n";
  // Without a length or chunking, the body lasts until the connection closes. The socket stays
  // busy and receives what pushStream() sends.
  if (response.stream) {
    head += "Cache-Control: no-cache\r\n\r\n";
    socket->write(head);
    if (!response.body.isEmpty()) socket->write(response.body);
    socket->flush();
    _streams.append(socket);
    return;
  }
  if (!response.endless.isEmpty()) {
    head += "Transfer-Encoding: chunked\r\n\r\n";
    socket->write(head);
    sendEndless(socket, response.endless);
    return;
  }
  if (!response.chunks.isEmpty()) {
    head += "Transfer-Encoding: chunked\r\n\r\n";
    socket->write(head);
    socket->flush();
    sendChunks(socket, response.chunks, response.chunkDelayMs);
    return;
  }
  head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
  // The head still announces the full size: with a body of 10 bytes and a limit of 4, the client
  // is promised 10, gets 4 and sees the connection close. A limit of 0 sends the head alone.
  if (response.closeAfterBytes >= 0) {
    socket->write(head + response.body.left(response.closeAfterBytes));
    socket->flush();
    socket->disconnectFromHost();
    return;
  }
  socket->write(head + response.body);
  finished(socket);
}

// Sends one chunk per call and passes the rest on through the timer, so the delay also precedes
// the terminator. No item may be empty, since a chunk of size zero ends the body for the client.
void TestHttpServer::sendChunks(QPointer<QTcpSocket> socket, QList<QByteArray> chunks, int delayMs) {
  if (!socket) return;
  if (chunks.isEmpty()) {
    socket->write("0\r\n\r\n");
    finished(socket);
    return;
  }
  const QByteArray chunk = chunks.takeFirst();
  socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
  socket->flush();
  QTimer::singleShot(delayMs, this, [this, socket, chunks, delayMs]() { sendChunks(socket, chunks, delayMs); });
}

// Keeps up to four chunks queued: a piece of 10 bytes makes a chunk of 15, and writing stops once
// 60 bytes wait. The body has no terminator and finished() is not called, so it runs until the
// connection closes.
void TestHttpServer::sendEndless(QTcpSocket* socket, const QByteArray& piece) {
  const QByteArray chunk = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
  // Only a little ahead of the reader, so the server itself holds little.
  auto refill = [socket, chunk] {
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * chunk.size())
      socket->write(chunk);
  };
  // Refilled on a later turn of the loop, so a reader on this thread keeps up.
  connect(socket, &QTcpSocket::bytesWritten, socket, [socket, refill] { QTimer::singleShot(1, socket, refill); });
  refill();
}

void TestHttpServer::finished(QTcpSocket* socket) {
  socket->flush();
  auto it = _connections.find(socket);
  // The connection may already be gone, for instance when the client left before the answer was
  // complete.
  if (it == _connections.end()) return;
  it->busy = false;
  // A pipelined request waiting in the buffer is served next.
  if (!it->buffer.isEmpty())
    QMetaObject::invokeMethod(this, [this, socket]() { onReadyRead(socket); }, Qt::QueuedConnection);
}
