#pragma once

#include "api_test_env.h"
#include "app/api/sync_engine.h"
#include "app/api/sync_service.h"
#include "support/feed_server.h"
#include "support/store_fixture.h"

// One library against one server: the store, the client, the feed and the engine.
struct SyncTestEnv {
  StoreFixture fx;
  ApiTestEnv api;
  FeedServer feed{&api.server};
  SyncService service{&api.client};
  SyncEngine engine{&api.client, fx.store, &service};

  LocalStore& store() { return *fx.store; }
  QString scope() const { return api.client.baseUrl(); }
};
