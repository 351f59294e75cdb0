// A full backup replacing the server's library and an export merged into it, without a
// widget.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app/api/restore_upload.h"
#include "app/state/library_restore_controller.h"
#include "support/api_test_env.h"
#include "support/test_wait.h"

using Request = TestHttpServer::Request;
using Response = TestHttpServer::Response;

class TestLibraryRestoreController : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;
  // Given a pointer to the environment's client, so cleanup destroys it before the environment.
  std::unique_ptr<LibraryRestoreController> restore;
  QTemporaryDir dir;

  QString file(const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(bytes);
    return f.fileName();
  }
  // Sets up the steps of a replace: begin gives the id r1, the bytes are put under that id, then
  // it is committed or deleted. Only the status of begin varies, since a failure there keeps the
  // later steps from being reached.
  void routeRestore(int beginStatus) {
    env->server.routeJson("POST", QStringLiteral("/api/restore/begin"), R"({"id":"r1"})", beginStatus);
    env->server.routePrefix("PUT", QStringLiteral("/api/restore/"), [](const Request&) { return Response::json(QByteArray("{}")); });
    env->server.routeJson("POST", QStringLiteral("/api/restore/r1/commit"), "{}");
    env->server.routeJson("DELETE", QStringLiteral("/api/restore/r1"), "{}");
  }

 private slots:
  void init() {
    env = std::make_unique<ApiTestEnv>();
    restore = std::make_unique<LibraryRestoreController>(&env->client);
  }
  void cleanup() {
    restore.reset();
    env.reset();
  }

  void aBackupReplacesTheLibrary() {
    routeRestore(200);
    QSignalSpy committed(restore.get(), &LibraryRestoreController::replaceCommitted);
    QVERIFY(restore->configured());
    // The state changes before startReplace returns, which is why uploading() can be checked
    // without a wait and a second start can be turned away.
    restore->startReplace(file(QStringLiteral("backup.zip"), "PKbackup"));
    QVERIFY(restore->uploading());
    QVERIFY(!restore->idle());
    // One at a time.
    restore->startMerge(file(QStringLiteral("export.zip"), "PKexport"));
    // The merge asked for during the upload is dropped, not queued: the end of the test finds no
    // request to /api/import.
    QVERIFY(!restore->merging());
    QTRY_COMPARE(committed.size(), 1);
    QVERIFY(restore->replaced());
    QVERIFY(restore->idle());
    QCOMPARE(restore->progress(), 1.0);
    QVERIFY(!restore->error().has_value());
    // The backup is sent as the bare bytes of the file, so the body is compared whole. The merge
    // further down only looks for its bytes inside the body.
    QCOMPARE(env->server.requestsTo("PUT", QStringLiteral("/api/restore/r1")).first().body, QByteArray("PKbackup"));
    QVERIFY(env->server.requestsTo(QStringLiteral("/api/import")).isEmpty());
  }

  void aReplaceThatFailsSaysWhy() {
    routeRestore(500);
    QSignalSpy failed(restore.get(), &LibraryRestoreController::replaceFailed);
    restore->startReplace(file(QStringLiteral("backup.zip"), "PKbackup"));
    QTRY_COMPARE(failed.size(), 1);
    // The same text goes out with the signal and stays in error(), so it can be read by a listener
    // and by a screen opened later.
    QCOMPARE(failed.first().first().toString(), RestoreUpload::couldNotStartText());
    QCOMPARE(restore->error().value_or(QString()), RestoreUpload::couldNotStartText());
    QVERIFY(!restore->uploading());
    QVERIFY(!restore->replaced());
    // The next start clears what the last one said.
    restore->startReplace(file(QStringLiteral("backup.zip"), "PKbackup"));
    QVERIFY(!restore->error().has_value());
    // Cancelled before the event loop has run, so the begin request has had no answer yet. The
    // controller is idle at once, without waiting for the server.
    restore->cancelReplace();
    QVERIFY(restore->idle());
    // Begin would answer 500 again, so this gives a late failure time to arrive. If the cancelled
    // replace still listened, the spy would count 2 instead of 1.
    TestWait::run(100);
    QCOMPARE(failed.size(), 1);
    QVERIFY(!restore->replaced());
  }

  // An empty result or error stands for none given. The first row has 3 notes and 1 attachment to
  // show plural and singular; missing counts are told as 0. A 401 has a text of its own, while
  // another refusal names its status and leaves out the server's words.
  void anExportIsMerged_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("error");
    QTest::newRow("added") << QByteArray(R"({"notes":3,"attachments":1})") << 200
                           << "Added 3 notes and 1 attachment. Nothing was removed." << "";
    QTest::newRow("counts missing") << QByteArray("{}") << 200 << "Added 0 notes and 0 attachments. Nothing was removed."
                                    << "";
    QTest::newRow("read-only token") << QByteArray(R"({"error":"x"})") << 401 << ""
                                     << "A write token is required to import.";
    QTest::newRow("refused") << QByteArray(R"({"error":"not an export"})") << 422 << ""
                             << "Import failed: Import failed (422).";
  }
  void anExportIsMerged() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, result);
    QFETCH(QString, error);
    env->server.routeJson("POST", QStringLiteral("/api/import"), answer, status);
    restore->startMerge(file(QStringLiteral("export.zip"), "PKexport"));
    QVERIFY(restore->merging());
    // The merge has no signal watched here; merging() turning false is taken as its end, and the
    // result or error is set by then.
    QTRY_VERIFY(!restore->merging());
    QCOMPARE(restore->mergeResult().value_or(QString()), result);
    QCOMPARE(restore->error().value_or(QString()), error);
    QVERIFY(env->server.requestsTo(QStringLiteral("/api/import")).first().body.contains("PKexport"));
  }

  void anUnreadableExportIsNeverSent() {
    restore->startMerge(dir.filePath(QStringLiteral("missing.zip")));
    QVERIFY(!restore->merging());
    // The file is read before startMerge returns, so the error is there without a wait and
    // merging() is false.
    QCOMPARE(restore->error().value_or(QString()), QStringLiteral("Could not read that file."));
    // A request sent by mistake would need the event loop to reach the server, so it gets 50 ms
    // before the server's whole list is checked to be empty.
    TestWait::run(50);
    QVERIFY(env->server.requests().isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestLibraryRestoreController)
#include "tst_library_restore_controller.moc"
