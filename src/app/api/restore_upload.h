#pragma once

#include <QFile>
#include <QObject>
#include <QString>

#include "app/api/http_request.h"

class CorvelClient;

// A replace restore of a full backup: begin, the file in chunks of 4 MiB (each sent only
// after the one before was taken), commit. The file is read chunk by chunk and never held
// whole. A refused chunk, a file that ends early or cannot be read, and a connection lost
// half-way all cancel the restore on the server (DELETE) before the failure is told, so no
// half-filled restore is left waiting there.
class RestoreUpload : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kChunkBytes = qint64(4) << 20;
  static constexpr int kRequestTimeoutMs = 120000;

  explicit RestoreUpload(CorvelClient* client, QObject* parent = nullptr);

  // Starts uploading the file at `path` to the connected server.
  void start(const QString& path);
  // Stops after the request under way and cancels the restore on the server; no signal follows.
  void cancel();
  bool running() const { return _running; }

  static QString couldNotStartText() { return QStringLiteral("Could not start the restore."); }
  static QString partwayText() { return QStringLiteral("Upload failed partway — restore cancelled."); }
  static QString notAppliedText() {
    return QStringLiteral("Restore could not be applied — the file may not be a valid full backup .zip.");
  }
  static QString failedText() { return QStringLiteral("Restore failed, please try again."); }
  static QString unreadableText() {
    return QStringLiteral("The backup file could not be read to its end — restore cancelled.");
  }

 signals:
  void progress(qint64 sent, qint64 total);
  void committed();
  void failed(const QString& message);

 private:
  void begin();
  void sendNext();
  void commit();
  void sendDelete();
  void fail(const QString& message);
  QFuture<HttpRequest::Response> post(const QUrl& url, const QByteArray& body, bool chunk);

  CorvelClient* _client;
  QFile _file;
  QString _base;
  HttpRequest::Header _auth;
  QString _restoreId;
  qint64 _total = 0;
  qint64 _sent = 0;
  bool _running = false;
  int _run = 0;  // tells answers of a cancelled run from the current one
};
