#pragma once

#include <QObject>
#include <QPointer>

#include "app/util/live_status.h"

class CorvelClient;
class SyncEngine;

// What the title bar shows of the sync: whether a server is configured, and the run, the
// refusal of the token and the last error of the open library's engine. It follows the
// client and the engine it was given; either may be null or go first.
class LiveSyncStatus : public QObject {
  Q_OBJECT
 public:
  LiveSyncStatus(CorvelClient* client, SyncEngine* engine, QObject* parent = nullptr);
  ~LiveSyncStatus() override;

  LiveSyncState state() const;

 signals:
  // The engine's run, refusal or error changed.
  void changed();

 private:
  QPointer<CorvelClient> _client;
  QPointer<SyncEngine> _engine;
};
