/*
 * Drives TestHttpServer over real local connections and checks both what clients receive and what
 * the server records. Each test starts its own server, registers routes before sending, and then
 * waits with the QTRY macros, which keep the event loop running so that replies can finish.
 * Ordinary answers and faults go through one shared QNetworkAccessManager, while the event stream
 * is read from a bare socket.
 */
#include <QEventLoop>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QtTest>

#include "support/test_http_server.h"
#include "support/test_wait.h"

// The test server must behave like a real one: later suites trust its log and faults.
class TestTestHttpServer : public QObject {
  Q_OBJECT

  QNetworkAccessManager nam;

  // The verb is passed on as given, so one helper serves every method. The caller must release the
  // reply with deleteLater.
  QNetworkReply* send(const QByteArray& verb, const QString& url, const QByteArray& body = {}) {
    QNetworkRequest req{QUrl(url)};
    req.setRawHeader("Authorization", "Bearer abc");
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    return nam.sendCustomRequest(req, verb, body);
  }

 private slots:
  void routesLogsAndAnswers() {
    TestHttpServer server;
    QVERIFY(server.listen());
    // The route is registered with a plain blank while the request below sends %20, so it matches
    // only if the server decodes the path first.
    server.route("POST", "/api/notes/a b", [](const TestHttpServer::Request& r) {
      return TestHttpServer::Response::json(QJsonObject{{"echo", r.json().toObject().value("x")}}, 201);
    });
    server.routePrefix("GET", "/attachments/", [](const TestHttpServer::Request& r) {
      return TestHttpServer::Response::text(r.path.toUtf8(), 200, "image/png");
    });
    QNetworkReply* reply = send("POST", server.baseUrl() + "/api/notes/a%20b?since=5&q=a+b", R"({"x":7})");
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
    QCOMPARE(reply->readAll(), QByteArray(R"({"echo":7})"));
    const auto log = server.requests();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].method, QByteArray("POST"));
    QCOMPARE(log[0].path, QStringLiteral("/api/notes/a b"));
    QCOMPARE(log[0].rawPath, QByteArray("/api/notes/a%20b"));
    QCOMPARE(log[0].query.queryItemValue("since"), QStringLiteral("5"));
    // The header was sent as "Authorization", so finding it in lower case shows that case does not
    // matter.
    QCOMPARE(log[0].header("authorization"), QByteArray("Bearer abc"));
    QCOMPARE(log[0].body, QByteArray(R"({"x":7})"));
    reply->deleteLater();

    reply = send("GET", server.baseUrl() + "/attachments/x/y.png");
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->readAll(), QByteArray("/attachments/x/y.png"));
    reply->deleteLater();
    reply = send("GET", server.baseUrl() + "/nothing");
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    reply->deleteLater();
  }

  void faults() {
    TestHttpServer server;
    QVERIFY(server.listen());
    server.route("GET", "/cut", [](const TestHttpServer::Request&) {
      TestHttpServer::Response r = TestHttpServer::Response::json(QByteArray(R"({"notes":[1,2,3]})"));
      // The JSON body is 17 bytes long, so closing after 5 leaves it unfinished and the client
      // must report an error.
      r.closeAfterBytes = 5;
      return r;
    });
    server.route("GET", "/chunks", [](const TestHttpServer::Request&) {
      TestHttpServer::Response r;
      r.chunks = {"{\"a\":", "1}"};
      r.chunkDelayMs = 20;
      return r;
    });
    server.route("GET", "/hang", [](const TestHttpServer::Request&) {
      TestHttpServer::Response r;
      r.hang = true;
      return r;
    });
    QNetworkReply* cut = send("GET", server.baseUrl() + "/cut");
    QTRY_VERIFY(cut->isFinished());
    QVERIFY(cut->error() != QNetworkReply::NoError);
    QNetworkReply* chunks = send("GET", server.baseUrl() + "/chunks");
    QTRY_VERIFY(chunks->isFinished());
    QCOMPARE(chunks->readAll(), QByteArray("{\"a\":1}"));
    QNetworkReply* hang = send("GET", server.baseUrl() + "/hang");
    // That something does not finish cannot be polled for, so a fixed wait comes before the check.
    TestWait::run(200);
    QVERIFY(!hang->isFinished());
    hang->abort();
    for (auto* r : {cut, chunks, hang}) r->deleteLater();
  }

  void eventStream() {
    TestHttpServer server;
    QVERIFY(server.listen());
    server.route("GET", "/sync/stream", [](const TestHttpServer::Request&) {
      TestHttpServer::Response r;
      r.stream = true;
      r.contentType = "text/event-stream";
      return r;
    });
    // A stream has no end to wait for, and a bare socket also shows the status line as sent.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(socket.waitForConnected(2000));
    socket.write("GET /sync/stream HTTP/1.1\r\nHost: x\r\nAccept: text/event-stream\r\n\r\n");
    // Nothing is pushed until the server counts this stream as open.
    QTRY_COMPARE(server.openStreams(), 1);
    server.pushStream("data: {\"seq\":1}\n");
    QByteArray got;
    // The expression runs again on each poll, so got collects a line that arrives in pieces.
    QTRY_VERIFY((got += socket.readAll()).contains("data: {\"seq\":1}\n"));
    QVERIFY(got.startsWith("HTTP/1.1 200"));
    server.closeStreams();
    QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
  }
};

QTEST_GUILESS_MAIN(TestTestHttpServer)
#include "tst_test_http_server.moc"
