#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

class BackupDownload;
class CorvelClient;
class QTimer;

// What the server builds for a download.
enum class PrepareKind { backup, exportNotes };

// One build of a backup or export on the server, from the request to the finished file:
// starts it, asks for its progress every 2 s and gives up after 20 minutes, then fetches
// the file to where the user saves it. The card that shows it owns it; answers that arrive
// after it is gone are dropped.
class PreparedDownload : public QObject {
  Q_OBJECT
 public:
  enum class Phase { idle, building, ready, error };
  static constexpr int kPollMs = 2000;
  static constexpr qint64 kLimitSeconds = 20 * 60;

  PreparedDownload(CorvelClient* client, PrepareKind kind, QObject* parent = nullptr);

  PrepareKind kind() const { return _kind; }
  Phase phase() const { return _phase; }
  QString downloadId() const { return _downloadId; }
  QString fileName() const { return _fileName; }
  qint64 written() const { return _written; }
  qint64 total() const { return _total; }
  QString createdAt() const { return _createdAt; }
  QString errorMessage() const { return _errorMessage; }

  void setPollIntervalMs(int ms) { _pollMs = ms; }

  // Asks the server for a new build (from any phase): every field starts over.
  void start();
  // One status request now (the timer runs these).
  void tick();

  // The finished file streamed to `path`, one fetch at a time.
  void fetch(const QString& path);
  // Stops the fetch under way; no signal follows.
  void cancelFetch();
  bool fetching() const;

 signals:
  void changed();
  void fetchProgress(qint64 received, qint64 total);
  void fetched(const QString& path);
  void fetchFailed(const QString& message);

 private:
  void fail(const QString& message);

  CorvelClient* _client;
  PrepareKind _kind;
  Phase _phase = Phase::idle;
  QTimer* _poll = nullptr;
  BackupDownload* _fetch;
  int _pollMs = kPollMs;
  QString _downloadId;
  QString _fileName;
  qint64 _written = 0;
  qint64 _total = 0;
  QString _createdAt;
  QString _errorMessage;
  std::optional<QDateTime> _startedAt;
  int _run = 0;
};
