/*
 * Reads the client and the engine afresh at each call of state() and passes the engine's changes
 * on as one signal. The signal carries no values, so a listener calls state() again to learn what
 * changed.
 */
#include "app/state/live_sync_status.h"

#include "app/api/corvel_client.h"
#include "app/api/sync_engine.h"

LiveSyncStatus::LiveSyncStatus(CorvelClient* client, SyncEngine* engine, QObject* parent)
    : QObject(parent), _client(client), _engine(engine) {
  // Without an engine nothing is connected, and state() can only tell whether a server is
  // configured.
  if (!engine) return;
  for (ObservableBase* value :
       std::initializer_list<ObservableBase*>{&engine->syncing, &engine->unauthorized, &engine->lastError})
    connect(value, &ObservableBase::changed, this, &LiveSyncStatus::changed);
}

LiveSyncStatus::~LiveSyncStatus() = default;

LiveSyncState LiveSyncStatus::state() const {
  LiveSyncState state;
  state.configured = _client && _client->isConfigured();
  if (_engine) {
    state.syncing = _engine->syncing.value();
    state.unauthorized = _engine->unauthorized.value();
    state.lastRunFailed = _engine->lastError.value().has_value();
    state.lastError = _engine->lastError.value().value_or(QString());
  }
  return state;
}
