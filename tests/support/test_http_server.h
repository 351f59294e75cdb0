#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QUrlQuery>
#include <functional>

class QTcpServer;
class QTcpSocket;

// A real HTTP/1.1 server on 127.0.0.1 for tests: a route table, a request log and
// fault injection (status, delay, hang, a cut body, split chunks, open event streams).
class TestHttpServer : public QObject {
  Q_OBJECT
 public:
  struct Request {
    QByteArray method;
    QString path;        // decoded
    QByteArray rawPath;  // as sent
    QByteArray rawQuery;
    QUrlQuery query;
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray& lowerName) const { return headers.value(lowerName); }
    QJsonValue json() const;
  };

  struct Response {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;
    bool hang = false;
    qint64 closeAfterBytes = -1;
    QList<QByteArray> chunks;
    int chunkDelayMs = 0;
    bool stream = false;
    // When set: a chunked body that repeats this text for as long as the client reads.
    QByteArray endless;

    static Response json(const QByteArray& body, int status = 200);
    static Response json(const QJsonValue& value, int status = 200);
    static Response text(const QByteArray& body, int status, const QByteArray& type = "text/plain");
  };
  using Handler = std::function<Response(const Request&)>;

  explicit TestHttpServer(QObject* parent = nullptr);
  ~TestHttpServer() override;

  bool listen();
  QString baseUrl() const;
  quint16 port() const;

  void route(const QByteArray& method, const QString& path, Handler handler);
  void routePrefix(const QByteArray& method, const QString& prefix, Handler handler);
  void routeJson(const QByteArray& method, const QString& path, const QByteArray& body, int status = 200);
  // The whole decoded path matches `pattern` ("/api/notes/[^/]+/versions"); wins over
  // prefix routes, not over an exact path.
  void routePattern(const QByteArray& method, const QString& pattern, Handler handler);

  QList<Request> requests() const { return _log; }
  QList<Request> requestsTo(const QString& path) const;
  QList<Request> requestsTo(const QByteArray& method, const QString& path) const;
  void clearRequests() { _log.clear(); }

  int openStreams() const;
  // Client connections still open.
  int openConnections() const { return int(_connections.size()); }
  void pushStream(const QByteArray& bytes);
  void closeStreams();

 signals:
  void requestReceived(const TestHttpServer::Request& request);

 private:
  struct Route {
    QByteArray method;
    QString path;
    bool prefix;
    Handler handler;
    QRegularExpression pattern;  // valid: a pattern route
  };
  struct Connection {
    QByteArray buffer;
    bool busy = false;  // an answer is under way: later requests wait
  };

  void onNewConnection();
  void onReadyRead(QTcpSocket* socket);
  bool takeRequest(QByteArray& buffer, Request* out, bool* bad);
  void dispatch(QTcpSocket* socket, const Request& request);
  void answer(QTcpSocket* socket, const Response& response);
  void sendChunks(QPointer<QTcpSocket> socket, QList<QByteArray> chunks, int delayMs);
  void sendEndless(QTcpSocket* socket, const QByteArray& piece);
  void finished(QTcpSocket* socket);

  QTcpServer* _server = nullptr;
  QList<Route> _routes;
  QList<Request> _log;
  QMap<QTcpSocket*, Connection> _connections;
  QList<QPointer<QTcpSocket>> _streams;
};
