#pragma once

#include "../api/api_test_env.h"
#include "app/api/sync_engine.h"
#include "app/api/sync_service.h"
#include "app/state/workspace_controller.h"
#include "support/feed_server.h"
#include "support/store_fixture.h"

// What a note list works with: a store, a client configured for the test server with a
// sync feed, a quick sync engine and the workspace.
struct NoteListTestEnv {
  StoreFixture fx;
  ApiTestEnv api;
  FeedServer feed{&api.server};
  SyncService service{&api.client};
  SyncEngine engine{&api.client, fx.store, &service};
  WorkspaceController ws;

  NoteListTestEnv() { engine.setTiming({20, 20}); }
  LocalStore& store() { return *fx.store; }
  Note add(const QString& body, const QStringList& tags = {}) { return store().upsertNoteLocal(body, tags); }
};

// A note as the server sends it.
inline QByteArray serverNoteJson(const QString& id, const QString& title, const QString& body) {
  return QStringLiteral(R"({"id":"%1","title":"%2","body":"%3","tags":[],)"
                        R"("created_at":"2024-05-01T00:00:00.000Z","updated_at":"2024-05-01T00:00:00.000Z"})")
      .arg(id, title, QString(body).replace('\n', QStringLiteral("\\n")))
      .toUtf8();
}
