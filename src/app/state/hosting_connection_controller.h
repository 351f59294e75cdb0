#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <optional>

#include "app/state/connection_test.h"

class CorvelClient;
class SyncEngine;

// The conversation behind the hosting section and the guide that moves a library: the
// saved connection, writing a new one (and the library it belongs to), testing it, and
// the sync of the open library (a run now, a rebuild from the server). What the sync runs
// end with goes to notice().
class HostingConnectionController : public QObject {
  Q_OBJECT
 public:
  // Where a new connection belongs among the libraries on this device.
  enum class Fit {
    // Nothing to record: no libraries yet (the reload seeds them) or an incomplete connection.
    unrecorded,
    // One of the libraries: it becomes the current one.
    known,
    // A server none of them is: it would be a library of its own (the user is asked first).
    unknown,
  };

  // `engine` is the open library's and may be null.
  HostingConnectionController(CorvelClient* client, SyncEngine* engine, QObject* parent = nullptr);

  bool configured() const;
  QString baseUrl() const;
  QString token() const;

  static Fit fitOf(const QString& host, const QString& token);
  // The open library's name, or "the open library".
  static QString currentLibraryLabel();
  // Stores the connection and tells the client's users; with `record`, then also adds the
  // library (or updates the address and token of the one it is) and makes it current.
  // Done at once without a client.
  QFuture<void> write(const QString& host, const QString& token, bool record);
  // Asks the saved connection's server.
  QFuture<ConnectionTest> test();

  bool hasEngine() const { return _engine != nullptr; }
  bool syncing() const;
  std::optional<QString> lastSyncedAt() const;
  void syncNow();
  // Waits for a run under way rather than being dropped by it.
  void rebuild();

 signals:
  // A connection was stored (or dropped).
  void connectionSaved();
  // The sync started or ended, or its last time changed.
  void syncChanged();
  void notice(const QString& text);

 private:
  CorvelClient* _client;
  SyncEngine* _engine;
};
