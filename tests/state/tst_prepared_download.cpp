// A build of a backup or export on the server, from the request to the finished file.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app/state/prepared_download.h"
#include "support/api_test_env.h"
#include "support/step_clock.h"
#include "support/test_wait.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;
using Phase = PreparedDownload::Phase;

// Runs builds and their downloads against a test server whose routes each test sets up before
// start(), since the first request goes out from there. A prepare path hands out an id, the status
// path is polled with that id until it says ready or error, and the data path then gives the file.
// Route handlers capture local variables by reference, so a test can change what the server says
// midway. Polling is proved to have stopped by counting requests over a wait of several poll
// intervals, not by asking the object.
class TestPreparedDownload : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;
  // Exports and backups are polled on this same path, so one count serves both kinds.
  int statusCalls() const { return int(env->server.requestsTo(QStringLiteral("/api/backup/status")).size()); }

 private slots:
  // Qt Test calls this before each test function and each data row, so request counts start from
  // nothing every time.
  void init() { env = std::make_unique<ApiTestEnv>(); }
  void cleanup() { env.reset(); }

  void aBuildIsPolledUntilReady() {
    // The id is sent with blanks around it, while the status route answers 404 to anything but
    // "ex-1". The build can reach ready only if the id is trimmed before it is used in a poll.
    env->server.routeJson("POST", QStringLiteral("/api/export/prepare"), R"({"id":" ex-1 ","name":"notes.zip"})");
    int calls = 0;
    // Three polls see three answers: building with 2048 bytes written, a 500 whose body is not
    // JSON, then ready with 5000. The middle one proves that a single failed poll does not end the
    // build, as the phase still reaches ready.
    env->server.route("GET", QStringLiteral("/api/backup/status"), [&](const Request& r) {
      ++calls;
      if (r.query.queryItemValue(QStringLiteral("id")) != QLatin1String("ex-1")) return Response::json(QByteArray("{}"), 404);
      if (calls == 1) return Response::json(QByteArray(R"({"state":"building","written":2048})"));
      if (calls == 2) return Response::json(QByteArray("not json"), 500);
      return Response::json(QByteArray(R"({"state":"ready","written":5000,"size":0,"created_at":"2025-01-02T03:04:05Z"})"));
    });
    PreparedDownload build(&env->client, PrepareKind::exportNotes);
    build.setPollIntervalMs(20);
    build.start();
    // Nothing waits between start() and this check, so the phase has to change inside the call,
    // before the server has answered.
    QCOMPARE(build.phase(), Phase::building);
    QTRY_COMPARE(build.written(), qint64(2048));
    QTRY_COMPARE(build.phase(), Phase::ready);
    QCOMPARE(env->server.requestsTo(QStringLiteral("/api/export/prepare")).first().query.queryItemValue("scope"),
             QStringLiteral("all"));
    QCOMPARE(build.downloadId(), QStringLiteral("ex-1"));
    // A size of 0 takes the written count; a ready answer without a name keeps the first.
    QCOMPARE(build.total(), qint64(5000));
    QCOMPARE(build.fileName(), QStringLiteral("notes.zip"));
    QCOMPARE(build.createdAt(), QStringLiteral("2025-01-02T03:04:05Z"));
    // The count is taken once the phase is ready. The 100 ms that follow are five intervals of 20
    // ms, so a timer left running would raise it.
    const int after = statusCalls();
    TestWait::run(100);
    QCOMPARE(statusCalls(), after);
  }

  // In the first three rows the request succeeds but yields no usable id: it is missing, blank
  // once trimmed, or the answer is an array. They share the general message, while a 401 has its
  // own text because trying again would not help without a token.
  void aStartWithoutAnIdFailsWithoutPolling_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString couldNot = QStringLiteral("Could not start the build. Please try again.");
    QTest::newRow("no id") << QByteArray(R"({"name":"x.zip"})") << 200 << couldNot;
    QTest::newRow("blank id") << QByteArray(R"({"id":"   "})") << 200 << couldNot;
    QTest::newRow("not an object") << QByteArray("[1]") << 200 << couldNot;
    QTest::newRow("unauthorized") << QByteArray("{}") << 401 << QStringLiteral("A write token is required.");
  }
  void aStartWithoutAnIdFailsWithoutPolling() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, message);
    env->server.routeJson("POST", QStringLiteral("/api/backup/prepare"), answer, status);
    // The status route would answer ready, so a build that polled by mistake would find a willing
    // server. Eight intervals of 10 ms pass before the count is compared with 0.
    env->server.routeJson("GET", QStringLiteral("/api/backup/status"), R"({"state":"ready"})");
    PreparedDownload build(&env->client, PrepareKind::backup);
    build.setPollIntervalMs(10);
    build.start();
    QTRY_COMPARE(build.phase(), Phase::error);
    QCOMPARE(build.errorMessage(), message);
    TestWait::run(80);
    QCOMPARE(statusCalls(), 0);
  }

  // The server's text is shown trimmed, so " Disk full. " becomes "Disk full."; an error state
  // without a text falls back to the general sentence.
  void theServersErrorIsShown_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("its text") << QByteArray(R"({"state":"error","error":" Disk full. "})") << "Disk full.";
    QTest::newRow("none") << QByteArray(R"({"state":"error"})") << "The build failed. Please try again.";
  }
  void theServersErrorIsShown() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    env->server.routeJson("POST", QStringLiteral("/api/backup/prepare"), R"({"id":"b1"})");
    env->server.routeJson("GET", QStringLiteral("/api/backup/status"), answer);
    PreparedDownload build(&env->client, PrepareKind::backup);
    build.setPollIntervalMs(10);
    build.start();
    QTRY_COMPARE(build.phase(), Phase::error);
    QCOMPARE(build.errorMessage(), message);
  }

  // Twenty minutes after the start the next tick gives up; at exactly twenty it still asks.
  // Retry starts a new build with a new limit.
  void aBuildThatTakesTooLongTimesOut() {
    // Each reading moves this clock on by one second. The start reads 0 and leaves it at 1;
    // advancing by 1199 makes the first tick read 1200, which is still within the limit, and the
    // second tick reads 1201, which is over it.
    StepClock clock;
    int prepares = 0;
    // Ids are numbered by request, b1 and then b2, so the id shows which of the two builds is
    // current.
    env->server.route("POST", QStringLiteral("/api/backup/prepare"), [&](const Request&) {
      ++prepares;
      return Response::json(QByteArray(R"({"id":"b)" + QByteArray::number(prepares) + R"("})"));
    });
    env->server.routeJson("GET", QStringLiteral("/api/backup/status"), R"({"state":"building"})");
    PreparedDownload build(&env->client, PrepareKind::backup);
    // An hour between ticks keeps the timer out of the way: one tick of its own would read the
    // clock and shift the seconds counted below.
    build.setPollIntervalMs(3600 * 1000);  // ticks are run by hand
    build.start();  // reads the clock once: the start is at second 0
    QTRY_COMPARE(build.downloadId(), QStringLiteral("b1"));
    clock.advance(PreparedDownload::kLimitSeconds - 1);  // this reading is exactly 20 minutes
    build.tick();
    QTRY_COMPARE(statusCalls(), 1);
    QCOMPARE(build.phase(), Phase::building);
    // This tick gives up without asking, which is why the status count is still 1 after the wait.
    build.tick();  // 20 minutes and 1 second
    QCOMPARE(build.phase(), Phase::error);
    QCOMPARE(build.errorMessage(), QStringLiteral("This is taking longer than expected. Please try again."));
    TestWait::run(30);
    QCOMPARE(statusCalls(), 1);
    // The new start reads 1202 and the tick after it 1203. Measured from the first start that
    // would be past 1200, so the phase stays building only because the start time was taken anew.
    build.start();
    QTRY_COMPARE(build.downloadId(), QStringLiteral("b2"));
    build.tick();
    QCOMPARE(build.phase(), Phase::building);
    QTRY_COMPARE(statusCalls(), 2);
  }

  // The finished file is fetched once to where it is saved; nothing is fetched before
  // the build has an id.
  void theFinishedFileIsFetched() {
    env->server.routeJson("POST", QStringLiteral("/api/backup/prepare"), R"({"id":"b1","name":"lib.zip"})");
    env->server.routeJson("GET", QStringLiteral("/api/backup/status"), R"({"state":"ready","size":3})");
    // Flipping this turns the same route from a good file into a 410 for the second half.
    bool expired = false;
    env->server.route("GET", QStringLiteral("/api/backup/data"), [&](const Request&) {
      return expired ? Response::json(QByteArray(R"({"error":"expired"})"), 410) : Response::text("zip", 200, "application/zip");
    });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.zip"));
    PreparedDownload build(&env->client, PrepareKind::backup);
    QSignalSpy fetched(&build, &PreparedDownload::fetched);
    QSignalSpy progress(&build, &PreparedDownload::fetchProgress);
    build.fetch(path);
    QVERIFY(!build.fetching());
    build.setPollIntervalMs(20);
    build.start();
    QTRY_COMPARE(build.phase(), Phase::ready);
    build.fetch(path);
    QVERIFY(build.fetching());
    // The second call is dropped, not queued: the server sees one data request and fetched is
    // raised once.
    build.fetch(path);  // one at a time
    QTRY_COMPARE(fetched.size(), 1);
    QCOMPARE(fetched.first().first().toString(), path);
    QVERIFY(!build.fetching());
    QVERIFY(!progress.isEmpty());
    // The second argument is the total. It is 3 here both by the size in the status answer and by
    // the three bytes of "zip".
    QCOMPARE(progress.last().at(1).toLongLong(), qint64(3));
    const auto asked = env->server.requestsTo(QStringLiteral("/api/backup/data"));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().query.queryItemValue(QStringLiteral("id")), QStringLiteral("b1"));
    // The signal alone would not show that the bytes reached the disk, so the file is opened and
    // read back.
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("zip"));

    // A refused fetch says so; a cancelled one says nothing.
    expired = true;
    // The text passed on is the server's own "expired" from the error answer.
    QSignalSpy failed(&build, &PreparedDownload::fetchFailed);
    build.fetch(dir.filePath(QStringLiteral("again.zip")));
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("expired"));
    // The cancel follows at once, while the route still answers 410. If the dropped request could
    // still report, failed would reach 2 within the 100 ms wait.
    build.fetch(dir.filePath(QStringLiteral("third.zip")));
    build.cancelFetch();
    QVERIFY(!build.fetching());
    TestWait::run(100);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(fetched.size(), 1);
  }
};

// The guiless main creates a QCoreApplication, enough for timers and network without a display.
// The moc file is included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestPreparedDownload)
#include "tst_prepared_download.moc"
