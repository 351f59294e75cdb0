/*
 * Puts the saved server connection and the open library's sync behind one object for the screens
 * that show them. Reads go straight to the client and the engine; either pointer may be null, and
 * the accessors then give empty or false answers. The longer operations return a future or end in
 * a notice() text: write() saves and then records, test() turns a failure into a result that can
 * be shown, and syncNow() and rebuild() start engine runs and report on them later.
 */
#include "app/state/hosting_connection_controller.h"

#include <QPointer>
#include <memory>

#include "app/api/api_exception.h"
#include "app/api/corvel_client.h"
#include "app/api/sync_engine.h"
#include "app/api/unauthorized.h"
#include "app/services/corvel_library.h"
#include "app/services/libraries.h"
#include "app/util/futures.h"

HostingConnectionController::HostingConnectionController(CorvelClient* client, SyncEngine* engine, QObject* parent)
    : QObject(parent), _client(client), _engine(engine) {
  if (client) connect(client, &CorvelClient::configSaved, this, &HostingConnectionController::connectionSaved);
  if (engine) {
    connect(&engine->syncing, &ObservableBase::changed, this, &HostingConnectionController::syncChanged);
    connect(&engine->lastSyncedAt, &ObservableBase::changed, this, &HostingConnectionController::syncChanged);
  }
}

bool HostingConnectionController::configured() const { return _client && _client->isConfigured(); }

QString HostingConnectionController::baseUrl() const { return _client ? _client->baseUrl() : QString(); }

QString HostingConnectionController::token() const { return _client ? _client->token() : QString(); }

HostingConnectionController::Fit HostingConnectionController::fitOf(const QString& host, const QString& token) {
  const QList<CorvelLibrary> libraries = Libraries::all(Libraries::registryStore());
  // With no recorded library even a complete connection is unrecorded, because there is nothing to
  // compare it with. The match below is by the id derived from the host, so a new token for a
  // recorded host still gives known.
  if (libraries.isEmpty() || host.isEmpty() || token.isEmpty()) return Fit::unrecorded;
  const QString id = CorvelLibrary::idFromHost(host);
  for (const CorvelLibrary& lib : libraries)
    if (lib.id() == id) return Fit::known;
  return Fit::unknown;
}

QString HostingConnectionController::currentLibraryLabel() {
  const std::optional<CorvelLibrary> current = Libraries::current(Libraries::registryStore());
  return current ? current->label() : QStringLiteral("the open library");
}

QFuture<void> HostingConnectionController::write(const QString& host, const QString& token, bool record) {
  CorvelClient* client = _client;
  if (!client) return Futures::ready();
  // The registry is written only after the connection was saved, and host and token are captured
  // by value because the caller's references may be gone by then. The continuation itself returns
  // a future, so unwrap() flattens the two into one that finishes when the recording does.
  return Futures::then(client->saveConfig(host, token), client,
                       [client, host, token, record] {
                         return record ? Libraries::upsert(host, token) : Futures::ready();
                       })
      .unwrap();
}

QFuture<ConnectionTest> HostingConnectionController::test() {
  using Outcome = ConnectionTest::Outcome;
  if (!_client) return Futures::ready(ConnectionTest{Outcome::error, QStringLiteral("Could not connect.")});
  // The first handler that matches turns the failure into a normal result, so the narrow types
  // stand before the catch-all. The returned future therefore carries an outcome to show and not
  // an exception.
  return _client->testConnection()
      .then([] { return ConnectionTest{Outcome::ok, QStringLiteral("Connected — looking good.")}; })
      .onFailed([](const Unauthorized&) {
        return ConnectionTest{Outcome::unauthorized, QStringLiteral("Unauthorized — check your token.")};
      })
      .onFailed([](const ApiException& e) { return ConnectionTest{Outcome::error, e.message()}; })
      .onFailed([] { return ConnectionTest{Outcome::error, QStringLiteral("Could not connect.")}; });
}

bool HostingConnectionController::syncing() const { return _engine && _engine->syncing.value(); }

std::optional<QString> HostingConnectionController::lastSyncedAt() const {
  return _engine ? _engine->lastSyncedAt.value() : std::nullopt;
}

void HostingConnectionController::syncNow() {
  if (!_engine) return;
  // The engine may be gone when the run ends, so the continuation checks a guarded pointer before
  // it reads the unauthorized flag.
  QPointer<SyncEngine> e(_engine);
  Futures::then(_engine->syncNow(), this, [this, e] {
    emit notice(e && e->unauthorized.value() ? QStringLiteral("Unauthorized — check your token.")
                                             : QStringLiteral("Synced."));
  });
}

void HostingConnectionController::rebuild() {
  emit notice(QStringLiteral("Rebuilding from server…"));
  SyncEngine* engine = _engine;
  if (!engine) {
    emit notice(QStringLiteral("Could not rebuild — check your connection."));
    return;
  }
  // The run pushes the unsynced edits before it pulls, and a dirty row is never
  // overwritten by the server's copy.
  QPointer<HostingConnectionController> self(this);
  auto run = [self, e = QPointer<SyncEngine>(engine)] {
    if (!self || !e) return;
    Futures::onFailed(Futures::then(e->fullResync(), self.data(),
                                    [self] { emit self->notice(QStringLiteral("Rebuilt from server.")); }),
                      self.data(), [self] {
                        emit self->notice(QStringLiteral("Could not rebuild — check your connection."));
                      });
  };
  if (!engine->isBusy()) return run();
  // The engine drops a run asked for while one is under way: the rebuild waits for it
  // instead of saying it is done.
  auto waiting = std::make_shared<QMetaObject::Connection>();
  *waiting = connect(&engine->syncing, &ObservableBase::changed, this, [waiting, run, engine] {
    // Only the change to false matters. The connection handle is shared because the lambda has to
    // hold it before connect() has returned it, and cutting it here makes the wait fire once.
    if (engine->syncing.value()) return;
    disconnect(*waiting);
    // Queued on the engine so that the run starts after the current signal has reached its other
    // listeners, and not inside the engine's own change of state. It is dropped if the engine is
    // destroyed first.
    QMetaObject::invokeMethod(engine, run, Qt::QueuedConnection);
  });
}
