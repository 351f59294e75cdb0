#pragma once

#include <QString>

#include "support/api_test_env.h"
#include "support/store_fixture.h"

// A fresh library file beside a test server, with a client configured for the server and
// one with none set up: for what reaches the store and, when it can, the server.
struct StoreAndServerEnv {
  StoreFixture fx;
  ApiTestEnv api;
  UnconfiguredClientEnv bare;

  // "configured", "unconfigured", or anything else for none.
  CorvelClient* client(const QString& kind) {
    if (kind == QLatin1String("configured")) return &api.client;
    if (kind == QLatin1String("unconfigured")) return &bare.client;
    return nullptr;
  }
};
