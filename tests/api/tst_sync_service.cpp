/*
 * Checks how an event stream is cut into lines and how the service reading it connects, waits,
 * retries and stops. The line tests feed bytes straight to LineBuffer; the service tests put a
 * SyncService in front of a local HTTP server whose route handlers choose the answers. Results
 * arrive through the event loop, so a test polls for what should happen and then runs the loop for
 * a fixed time to show that nothing more does. Signal spies record the delivered changes and the
 * planned waits.
 */
#include <QSignalSpy>
#include <QtTest>

#include "app/api/line_buffer.h"
#include "app/api/sync_service.h"
#include "support/api_test_env.h"
#include "support/test_wait.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

namespace {
Response hang() {
  Response r;
  r.hang = true;
  return r;
}

// Returns false when the wait runs out before the service connects, so callers must check the
// result.
bool connectNow(SyncService& service) {
  service.start();
  return TestWait::until([&]() { return service.connected.value(); }, 5000);
}

// Short waits with the same doubling: 2, 4, 8, 16, 30 s become 10, 20, 40, 80, 150 ms.
const SyncService::Timing kFast{10, 150};
}  // namespace

// Qt Test runs the private slots as tests, with lineBuffer_data() supplying the rows for
// lineBuffer(). Each service test builds its own environment, so request counts start from zero.
class TestSyncService : public QObject {
  Q_OBJECT

 private slots:
  void lineBuffer_data() {
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("split across chunks") << QList<QByteArray>{"data: {\"a\"", ":1}\n"} << QStringList{"data: {\"a\":1}"};
    // Just the one "\r" directly before "\n" belongs to the line end: "b\r\r\n" gives "b\r".
    QTest::newRow("crlf loses one cr") << QList<QByteArray>{"a\r\nb\r\r\n"} << QStringList{"a", "b\r"};
    QTest::newRow("cr alone ends nothing") << QList<QByteArray>{"a\rb\n"} << QStringList{"a\rb"};
    QTest::newRow("unfinished tail waits") << QList<QByteArray>{"a\nb"} << QStringList{"a"};
    QTest::newRow("empty lines") << QList<QByteArray>{"\n\n"} << QStringList{"", ""};
    // C3 A9 is one UTF-8 character. Decoding chunk by chunk would turn each half into a
    // replacement character, so bytes must be joined before they are decoded.
    QTest::newRow("character split across chunks") << QList<QByteArray>{"\xc3", "\xa9\n"} << QStringList{"é"};
    QTest::newRow("malformed bytes") << QList<QByteArray>{"a\xff\n"} << QStringList{QStringLiteral("a\uFFFD")};
  }

  void lineBuffer() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, lines);
    LineBuffer buffer;
    QStringList out;
    for (const QByteArray& c : chunks) out += buffer.add(c);
    QCOMPARE(out, lines);
  }

  void endlessLineIsDropped() {
    LineBuffer buffer;
    // One piece fits within the limit and two exceed it. The third arrives while the line is
    // already too long, and "tail" still belongs to that line, so the first line reported is
    // "next".
    const QByteArray junk(LineBuffer::kMaxLineBytes / 2 + 1, 'x');
    QVERIFY(buffer.add(junk).isEmpty());
    QVERIFY(buffer.add(junk).isEmpty());
    QVERIFY(buffer.add(junk).isEmpty());
    QCOMPARE(buffer.add("tail\nnext\n"), QStringList{"next"});
  }

  void streamLines() {
    ApiTestEnv env;
    env.server.route("GET", "/sync/stream", [](const Request&) { return eventStream(); });
    // Declared after env, the service is destroyed first, while the client it points to still
    // exists.
    SyncService service(&env.client);
    QSignalSpy changes(&service, &SyncService::changes);
    QVERIFY(connectNow(service));
    const Request r = env.server.requestsTo("/sync/stream").first();
    QCOMPARE(r.header("authorization"), QByteArray("Bearer tok-1"));
    QCOMPARE(r.header("accept"), QByteArray("text/event-stream"));
    QCOMPARE(r.header("cache-control"), QByteArray("no-cache"));

    // One "data:" line in two TCP writes gives one change once its "\n" arrives.
    env.server.pushStream("data: {\"seq\":7,\"entity\":\"note\",");
    TestWait::run(50);
    QCOMPARE(changes.size(), 0);
    env.server.pushStream("\"entity_id\":\"n1\"}\r\n");
    QTRY_COMPARE(changes.size(), 1);
    const Change c = changes.takeFirst().first().value<Change>();
    QCOMPARE(c.seq, 7);
    QCOMPARE(c.entityId, QStringLiteral("n1"));
    // The record carries no "op", so this is the default.
    QCOMPARE(c.op, QStringLiteral("upsert"));

    // Comments, other fields, empty data, bad JSON and refused records are dropped.
    env.server.pushStream(
        ": keep-alive\nevent: change\nid: 4\nretry: 10\ndata:\ndata:   \ndata: {nope\ndata: [1]\n"
        "data: {\"seq\":1}\n\ndata:{\"seq\":\"9\",\"entity\":\"tag\",\"entity_id\":3,\"op\":\"delete\"}\n");
    // Only the last record counts. It also shows what is tolerated: no space after "data:", a
    // sequence number sent as text and an entity id sent as a number. {"seq":1} is dropped because
    // it names no entity.
    QTRY_COMPARE(changes.size(), 1);
    const Change t = changes.takeFirst().first().value<Change>();
    QCOMPARE(t.seq, 9);
    QCOMPARE(t.entity, QStringLiteral("tag"));
    QCOMPARE(t.entityId, QStringLiteral("3"));
    QCOMPARE(t.op, QStringLiteral("delete"));
    TestWait::run(30);
    QCOMPARE(changes.size(), 0);
  }

  void backoffDoublesAndResets() {
    ApiTestEnv env;
    int failuresLeft = 6;
    env.server.route("GET", "/sync/stream", [&](const Request&) {
      if (failuresLeft-- > 0) return Response::text("down", 503);
      return eventStream();
    });
    SyncService service(&env.client);
    service.setTiming(kFast);
    QSignalSpy planned(&service, &SyncService::reconnectScheduled);
    service.start();
    QTRY_VERIFY(service.connected.value());
    QList<int> delays;
    for (const auto& args : planned) delays << args.first().toInt();
    // The 0 is the immediate first attempt, followed by one wait for each of the six 503 answers.
    // Doubling 80 would give 160, so the limit of 150 applies and then repeats.
    QCOMPARE(delays, (QList<int>{0, 10, 20, 40, 80, 150, 150}));

    // An answered attempt resets the wait: the next one after a drop is the shortest.
    planned.clear();
    env.server.closeStreams();
    QTRY_COMPARE(planned.size(), 1);
    QCOMPARE(planned.first().first().toInt(), 10);
    QTRY_VERIFY(service.connected.value());
  }

  void refusedUntilRestart() {
    ApiTestEnv env;
    bool refuse = true;
    env.server.route("GET", "/sync/stream", [&](const Request&) {
      return refuse ? Response::json(QByteArray(R"({"error":"no"})"), 401) : eventStream();
    });
    SyncService service(&env.client);
    service.setTiming(kFast);
    service.start();
    QTRY_VERIFY(service.unauthorized.value());
    QVERIFY(service.isRefused());
    QVERIFY(!service.connected.value());
    service.start();  // still running: nothing happens
    service.pause();
    service.resume();
    // Six times the shortest wait, enough for a wrongly planned retry to reach the server.
    TestWait::run(60);
    QCOMPARE(env.server.requestsTo("/sync/stream").size(), 1);

    refuse = false;
    service.restart();
    // Checked without running the event loop: restart() itself must clear the flag, before any new
    // answer arrives.
    QVERIFY(!service.unauthorized.value());
    QTRY_VERIFY(service.connected.value());
    QCOMPARE(env.server.requestsTo("/sync/stream").size(), 2);
  }

  void unconfiguredKeepsChecking() {
    ApiTestEnv env;
    finish(env.client.saveConfig(env.server.baseUrl(), QString()));
    SyncService service(&env.client);
    service.setTiming(kFast);
    QSignalSpy planned(&service, &SyncService::reconnectScheduled);
    service.start();
    QTRY_VERIFY(planned.size() >= 4);
    QList<int> delays;
    for (const auto& args : planned) delays << args.first().toInt();
    // With nothing to connect to, the wait stays at 10 instead of doubling, and no request is
    // sent. The list is cut to four because more waits may be planned before the poll notices.
    QCOMPARE(delays.mid(0, 4), (QList<int>{0, 10, 10, 10}));
    QCOMPARE(env.server.requests().size(), 0);
    service.stop();
  }

  void pauseAndResume() {
    ApiTestEnv env;
    env.server.route("GET", "/sync/stream", [](const Request&) { return eventStream(); });
    SyncService service(&env.client);
    service.setTiming(kFast);
    service.start();
    QTRY_VERIFY(service.connected.value());
    service.pause();
    QVERIFY(!service.connected.value());
    QTRY_COMPARE(env.server.openStreams(), 0);
    TestWait::run(40);
    QCOMPARE(env.server.requestsTo("/sync/stream").size(), 1);
    // Created after the pause, so it records just what resume() plans: an attempt with no wait.
    QSignalSpy planned(&service, &SyncService::reconnectScheduled);
    service.resume();
    QCOMPARE(planned.size(), 1);
    QCOMPARE(planned.first().first().toInt(), 0);
    QTRY_VERIFY(service.connected.value());
    QCOMPARE(service.backoffMs(), kFast.initialBackoffMs);
  }

  // An attempt aborted by stop or restart reports nothing when it fails later.
  void staleAttempts() {
    ApiTestEnv env;
    bool hangs = true;
    env.server.route("GET", "/sync/stream", [&](const Request&) { return hangs ? hang() : eventStream(); });
    SyncService service(&env.client);
    service.setTiming(kFast);
    QSignalSpy planned(&service, &SyncService::reconnectScheduled);
    service.start();
    QTRY_COMPARE(env.server.requestsTo("/sync/stream").size(), 1);
    service.stop();
    env.server.closeStreams();
    // Time for the aborted attempt to fail. If that failure were still handled, it would plan a
    // second wait and send another request.
    TestWait::run(60);
    QCOMPARE(planned.size(), 1);  // only the first, immediate one
    QCOMPARE(env.server.requestsTo("/sync/stream").size(), 1);
    QVERIFY(!service.connected.value());

    service.start();
    QTRY_COMPARE(env.server.requestsTo("/sync/stream").size(), 2);
    // Must change before restart(), so that the third request gets a stream while the second is
    // still hanging.
    hangs = false;
    service.restart();
    QTRY_VERIFY(service.connected.value());
    TestWait::run(60);
    QCOMPARE(env.server.requestsTo("/sync/stream").size(), 3);
    QVERIFY(service.connected.value());
    QCOMPARE(service.backoffMs(), kFast.initialBackoffMs);
  }

  void disposeEndsEverything() {
    ApiTestEnv env;
    env.server.route("GET", "/sync/stream", [](const Request&) { return eventStream(); });
    SyncService service(&env.client);
    QSignalSpy changes(&service, &SyncService::changes);
    QVERIFY(connectNow(service));
    service.dispose();
    QVERIFY(!service.connected.value());
    env.server.pushStream("data: {\"seq\":1,\"entity\":\"note\",\"entity_id\":\"a\"}\n");
    // After dispose() a start is ignored too, so the request count below stays at one.
    service.start();
    TestWait::run(50);
    QCOMPARE(changes.size(), 0);
    QCOMPARE(env.server.requestsTo("/sync/stream").size(), 1);
  }
};

QTEST_GUILESS_MAIN(TestSyncService)
#include "tst_sync_service.moc"
