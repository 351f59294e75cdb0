#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>

#include "app/api/line_buffer.h"
#include "app/models/change.h"
#include "app/util/observable.h"

class CorvelClient;
class HttpRequest;

// Follows the server's live event stream for one open library and announces every
// change it reports. Reconnects after failures with a doubling back-off (2 s up to
// 30 s), stops for good on 401 until restart(), and pauses while the app is hidden.
class SyncService : public QObject {
  Q_OBJECT
 public:
  struct Timing {
    int initialBackoffMs = 2000;
    int maxBackoffMs = 30000;
  };

  explicit SyncService(CorvelClient* client, QObject* parent = nullptr);
  ~SyncService() override;

  // Shorter waits for tests; the doubling rule stays.
  void setTiming(const Timing& timing);

  void start();
  void stop();
  void restart();
  void pause();
  void resume();
  void dispose();

  // The change a line of the stream announces: a "data:" line holding a JSON object that
  // reads as a change; none for anything else.
  static std::optional<Change> changeOfLine(const QString& line);

  bool isRunning() const { return _running; }
  bool isPaused() const { return _paused; }
  bool isRefused() const { return _refused; }
  int backoffMs() const { return _backoffMs; }

  // True while the stream is open.
  Observable<bool> connected{false};
  // True after the server refused the token on the stream.
  Observable<bool> unauthorized{false};

 signals:
  // One change announced by the server; only the sync engine listens.
  void changes(const Change& change);
  // The next attempt was planned after `delayMs` (0 for at once).
  void reconnectScheduled(int delayMs);

 private:
  void scheduleConnect(bool immediate = false);
  void connectNow();
  void onDisconnected();
  void handleLine(const QString& line);
  void abortAttempt();
  void cancelReconnect();

  QPointer<CorvelClient> _client;
  Timing _timing;
  bool _running = false;
  bool _paused = false;
  bool _refused = false;
  bool _disposed = false;
  int _backoffMs = 2000;
  QTimer _reconnect;
  HttpRequest* _attempt = nullptr;
  quint64 _attemptId = 0;
  LineBuffer _lines;
};
