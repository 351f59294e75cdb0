#pragma once

#include "app/state/workspace_controller.h"
#include "sync_test_env.h"

// What a note list works with: a store, a client configured for the test server with a
// sync feed, a quick sync engine and the workspace.
struct NoteListTestEnv : SyncTestEnv {
  WorkspaceController ws;

  NoteListTestEnv() { engine.setTiming({20, 20}); }
  Note add(const QString& body, const QStringList& tags = {}) { return store().upsertNoteLocal(body, tags); }
};

// A note as the server sends it.
inline QByteArray serverNoteJson(const QString& id, const QString& title, const QString& body) {
  return QStringLiteral(R"({"id":"%1","title":"%2","body":"%3","tags":[],)"
                        R"("created_at":"2024-05-01T00:00:00.000Z","updated_at":"2024-05-01T00:00:00.000Z"})")
      .arg(id, title, QString(body).replace('\n', QStringLiteral("\\n")))
      .toUtf8();
}
