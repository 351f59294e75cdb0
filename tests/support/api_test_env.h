#pragma once

#include <QElapsedTimer>
#include <QFuture>
#include <QTemporaryDir>
#include <QtTest>
#include <exception>

#include "app/api/corvel_client.h"
#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"
#include "support/test_http_server.h"
#include "support/test_wait.h"

// Spins the event loop until the future is done; false when it is not within `ms`.
template <typename T>
bool finish(const QFuture<T>& f, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!f.isFinished() && t.elapsed() < ms) TestWait::run(2);
  return f.isFinished();
}

// The failure of a finished future, or null when it succeeded.
template <typename T>
std::exception_ptr failureOf(QFuture<T> f) {
  if (!finish(f)) return std::make_exception_ptr(std::runtime_error("did not finish"));
  try {
    f.waitForFinished();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// An answer that keeps the connection open as an event stream.
inline TestHttpServer::Response eventStream() {
  TestHttpServer::Response r;
  r.stream = true;
  r.contentType = "text/event-stream";
  return r;
}

// A client on throwaway preferences and an in-memory credential store, configured for a
// test server on 127.0.0.1.
struct ApiTestEnv {
  QTemporaryDir dir;
  KeyValueStore prefs{dir.filePath(QStringLiteral("corvel.conf"))};
  MemorySecretStore secrets;
  TestHttpServer server;
  CorvelClient client{&prefs, &secrets};

  explicit ApiTestEnv(const QString& token = QStringLiteral("tok-1")) {
    server.listen();
    finish(client.saveConfig(server.baseUrl(), token));
  }
};

// A client on throwaway stores with no server saved.
struct UnconfiguredClientEnv {
  QTemporaryDir dir;
  KeyValueStore prefs{dir.filePath(QStringLiteral("corvel.conf"))};
  MemorySecretStore secrets;
  CorvelClient client{&prefs, &secrets};
};

// The failure of type E of a future, or none when it succeeded or failed otherwise.
template <typename E, typename T>
std::optional<E> failure(QFuture<T> f) {
  const std::exception_ptr p = failureOf(f);
  if (!p) return std::nullopt;
  try {
    std::rethrow_exception(p);
  } catch (const E& e) {
    return e;
  } catch (...) {
  }
  return std::nullopt;
}
