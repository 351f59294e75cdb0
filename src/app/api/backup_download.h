#pragma once

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/api/http_request.h"

class CorvelClient;
class QTimer;

// Fetches a prepared backup or export ("/api/backup/data") into a file the user chose.
// The app asks with its own Authorization header, so the device token never appears in
// a URL. The answer is streamed into "<name>.part" beside the chosen name and moved over
// it only when complete and of the announced size; a cut answer is resumed with a Range
// request when the server said it takes them. Failing or cancelling removes the partial
// file, so nothing half-written ever stands under the chosen name.
class BackupDownload : public QObject {
  Q_OBJECT
 public:
  struct Options {
    int headTimeoutMs = 20000;  // until the status and headers are in
    int idleTimeoutMs = 60000;  // longest wait for the next bytes of the body
    int maxResumes = 5;         // restarts in one download: resumes after a cut, and fresh starts
    int resumeDelayMs = 500;    // before the first resume; doubles with each
  };

  explicit BackupDownload(CorvelClient* client, QObject* parent = nullptr);
  ~BackupDownload() override;

  void setOptions(const Options& options) { _options = options; }

  // Starts fetching `downloadId` into `path`; `expectedBytes` (0 = unknown) is the size the
  // server reported for the finished file. One download at a time.
  void start(const QString& downloadId, const QString& path, qint64 expectedBytes);
  // Stops, removes the partial file; no signal follows.
  void cancel();

  bool running() const { return _running; }
  qint64 received() const { return _received; }
  qint64 total() const { return _total; }
  int resumes() const { return _resumes; }

  static QString partPath(const QString& path) { return path + QStringLiteral(".part"); }

 signals:
  void progress(qint64 received, qint64 total);
  void finished(const QString& path);
  void failed(const QString& message);

 private:
  void request();
  void onHead(int status, const QList<HttpRequest::Header>& headers);
  void onChunk(const QByteArray& bytes);
  void onFinished();
  void onCut(const QString& message);
  // Asks again after the back-off, counted against Options::maxResumes.
  void retryLater();
  void fail(const QString& message);
  void dropRequest();
  bool restartFile();

  CorvelClient* _client;
  Options _options;
  QString _downloadId;
  QString _path;
  QFile _file;
  QPointer<HttpRequest> _request;
  QTimer* _idle = nullptr;
  qint64 _received = 0;
  qint64 _total = 0;
  qint64 _expected = 0;
  int _status = 0;
  QByteArray _errorBody;
  bool _rangesTaken = false;
  bool _running = false;
  int _resumes = 0;
  int _attempt = 0;  // tells a late signal of an earlier attempt from the current one
};
