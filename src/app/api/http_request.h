#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <memory>

class QNetworkReply;
class QSaveFile;
class QTimer;

// One HTTP exchange on the shared network client, with what QNetworkAccessManager does
// not give: a deadline for the whole answer (its transfer time-out is only an idle
// timer), an optional two-phase deadline (head, then body), and redirects followed by
// hand so that the bearer token never travels to another origin.
class HttpRequest : public QObject {
  Q_OBJECT
 public:
  using Header = QPair<QByteArray, QByteArray>;

  struct Spec {
    QByteArray method = "GET";
    QUrl url;
    QList<Header> headers;  // sent in this order
    QByteArray body;
    bool hasBody = false;
    int timeoutMs = 0;       // deadline for the complete answer; 0 = none
    int headTimeoutMs = 0;   // when set: deadline for status and headers ...
    int bodyTimeoutMs = 0;   // ... and then this much more for the body
    // The largest answer body taken; a longer one ends the exchange at once. 0 = no cap.
    qint64 maxBodyBytes = 0;
    // When set, a 2xx answer's body goes into this file (replaced whole once the answer is
    // complete) instead of memory; other answers stay in memory for their error text.
    QString saveBodyTo;
  };

  struct Response {
    int status = 0;
    QList<Header> headers;
    QByteArray body;
    bool savedToFile = false;  // the body is in Spec::saveBodyTo, not in `body`
    QByteArray header(const QByteArray& name) const;  // case-insensitive, "" when absent
  };

  // The answer, whatever its status; fails with TransportError when none came in time.
  static QFuture<Response> send(Spec spec);

  // Streaming use: the body arrives through `chunk` as it is read.
  explicit HttpRequest(Spec spec, QObject* parent = nullptr);
  ~HttpRequest() override;

  void setStreaming(bool streaming) { _streaming = streaming; }
  void start();
  // Ends the exchange silently: no signal follows.
  void abort();

  static constexpr int kMaxRedirects = 10;
  // What one read takes in at most: each read is copied on the GUI thread, and answers
  // of megabytes (pages of notes) would hold it for tens of milliseconds at a time.
  static constexpr qint64 kReadBufferBytes = qint64(256) << 10;

  // The header block of an answer, as the body, has a cap: a server that sends thousands
  // of them is cut off rather than read on.
  static constexpr qint64 kMaxHeaderBytes = qint64(64) << 10;

  // The failure text of an answer over its cap.
  static QString tooLargeMessage(qint64 maxBodyBytes);
  static QString headersTooLargeMessage();

 signals:
  void head(int status, const QList<HttpRequest::Header>& headers);
  void chunk(const QByteArray& bytes);
  void finished(const HttpRequest::Response& response);
  void failed(const QString& message, bool timedOut);

 private:
  void issue();
  void onMetaData();
  void onReadyRead();
  void onFinished();
  void onDeadline();
  bool followRedirect(int status);
  void fail(const QString& message, bool timedOut);
  void failTooLarge();
  bool take(const QByteArray& bytes);
  void takeInPlace();
  void dropReply();

  Spec _spec;
  QUrl _originalUrl;
  QPointer<QNetworkReply> _reply;
  QTimer* _deadline = nullptr;
  Response _response;
  std::unique_ptr<QSaveFile> _file;
  qint64 _received = 0;
  bool _tooLarge = false;
  bool _streaming = false;
  bool _headSeen = false;
  bool _done = false;
  int _hops = 0;
};
