#pragma once

#include "support/test_http_server.h"

// A JSON answer that the test server gives only after `delayMs`, for answers that must
// arrive late.
inline void routeJsonAfter(TestHttpServer& server, const QByteArray& method, const QString& path,
                           const QByteArray& body, int status, int delayMs) {
  server.route(method, path, [=](const TestHttpServer::Request&) {
    auto r = TestHttpServer::Response::json(body, status);
    r.delayMs = delayMs;
    return r;
  });
}
