#pragma once

#include "app/api/cloud_settings.h"
#include "app/services/libraries.h"
#include "support/api_test_env.h"

// A device with no server saved whose cloud service is the test server, and the library
// registry on the same stores.
inline void useTestServerAsCloud(ApiTestEnv& env) {
  env.prefs.setString(CloudSettings::baseUrlKey(), env.server.baseUrl());
  env.prefs.setString(CloudSettings::domainKey(), QStringLiteral("corvel.test"));
  Libraries::configure(&env.prefs, &env.secrets);
  env.prefs.remove(CorvelClient::baseUrlKey());
  QVERIFY(finish(env.client.saveConfig(QString(), QString())));
}

// The device's saved connection is to `base` with `token`, and it is the current library.
inline bool connectedTo(ApiTestEnv& env, const QString& base, const QString& token) {
  return env.client.baseUrl() == base && env.client.token() == token && Libraries::current(env.prefs) &&
         Libraries::current(env.prefs)->host() == base;
}
